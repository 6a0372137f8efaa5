// What the sound service's player has and does, for the tests: as it last reported, or once the
// player (which works on a thread of its own) has taken up every request.
import QtQuick
import QtTest
import ovrin.lumetra

QtObject {
    required property TestCase testCase

    function player(): var {
        const found = SettingsManager.playback;
        testCase.verify(found?.playbackState !== undefined, "the sound service reports its player");
        return found;
    }

    function settledPlayer(): var {
        SettingsManager.preparePlayer();
        testCase.tryVerify(() => player().settled, 10000, "the player takes up every request");
        return player();
    }
}
