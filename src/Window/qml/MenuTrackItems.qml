pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Orvanto.Window

// The audio and subtitle items of the action table, inserted into `menu` from `offset` on;
// used by the Audio menu and the control bar's tracks menu.
Instantiator {
    id: list
    required property Menu menu
    required property Actions actions
    property int offset: 0

    model: actions.trackItems
    delegate: MenuCheckItem {
        required property var modelData
        required property int index
        text: modelData.text
        header: modelData.kind === Actions.SectionHeader
        marked: modelData.checked
        // Image-based subtitle streams stay hoverable so their tooltip shows.
        enabled: modelData.enabled || modelData.toolTip !== ""
        inert: !modelData.enabled
        toolTipText: modelData.toolTip
        onTriggered: list.actions.chooseTrackItem(index)
    }
    onObjectAdded: (index, object) => list.menu.insertItem(list.offset + index, object)
    onObjectRemoved: (index, object) => list.menu.removeItem(object)
}
