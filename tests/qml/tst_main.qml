import QtQuick
import QtTest
import ovrin.lumetra

TestCase {
    id: testCase
    name: "Main"
    when: windowShown
}
