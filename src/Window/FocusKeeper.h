#pragma once
// Which focused objects of the player window keep the keyboard for themselves, so that the
// key router leaves their keys alone: text fields, anything inside a popup, menu or dialog,
// and a control that received focus by Tab (there Space activates and arrows adjust). Main
// thread.

class QObject;

namespace orvanto {

bool focusKeepsKeys(const QObject* focusObject);

} // namespace orvanto
