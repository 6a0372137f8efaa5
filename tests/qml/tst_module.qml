// The packaged module: its definition file and its assets under the module's resource prefix.
// Reading them through XMLHttpRequest needs QML_XHR_ALLOW_FILE_READ=1 (set by the test run).
import QtQuick
import QtTest

TestCase {
    id: testCase

    function readResource(url: string): string {
        const request = new XMLHttpRequest();
        request.open("GET", url);
        request.send();
        tryVerify(() => request.readyState === XMLHttpRequest.DONE, 5000, "reading " + url);
        return request.responseText;
    }

    function test_qmldirLines() {
        const lines = readResource("qrc:/qt/qml/ovrin/lumetra/qmldir").split("\n").filter(line => line.length > 0);
        compare(lines, ["module ovrin.lumetra", "typeinfo Tavrel.qmltypes", "prefer :/qt/qml/ovrin/lumetra/", "Main 1.0 Main.qml", "AlertWindow 1.0 AlertWindow.qml", "SettingsWindow 1.0 SettingsWindow.qml", "BlueButton 1.0 BlueButton.qml", "ToggleButton 1.0 ToggleButton.qml", "StyledComboBox 1.0 StyledComboBox.qml", "depends QtQuick"]);
    }

    function test_documentsArePackaged_data() {
        return ["Main", "AlertWindow", "SettingsWindow", "BlueButton", "ToggleButton", "StyledComboBox"].map(name => ({
                        "tag": name
                    }));
    }

    function test_documentsArePackaged(data) {
        const text = readResource("qrc:/qt/qml/ovrin/lumetra/" + data.tag + ".qml");
        verify(text.indexOf("import QtQuick") >= 0, data.tag + ".qml is not packaged as source");
        const component = Qt.createComponent("qrc:/qt/qml/ovrin/lumetra/" + data.tag + ".qml");
        compare(component.status, Component.Ready, component.errorString());
    }

    function test_icon() {
        icon.source = "qrc:/qt/qml/ovrin/lumetra/Tavrel.png";
        tryCompare(icon, "status", Image.Ready);
        compare(icon.implicitWidth, 1024);
        compare(icon.implicitHeight, 1024);
    }

    name: "Module"

    Image {
        id: icon
    }
}
