// Work in progress.
import QtQuick

Item {}
