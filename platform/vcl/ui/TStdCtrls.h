// The standard controls over the system window classes: TLabel ("STATIC"),
// TEdit and TMemo ("EDIT"), TCheckBox and TRadioButton ("BUTTON"), TListBox
// ("LISTBOX"), and TGroupBox, a frame with a caption drawn by the library.
//
// Every control keeps its own copy of what it shows (text, check state,
// items and selection), so it can be set before the window exists and
// survives the window being re-created. Text typed by the user is copied
// into the control as it changes, so Text() and Caption() agree.
//
// Events:
// - TEdit/TMemo OnChange after every change of the text, typed or set by
//   code (SetText, Lines(), SelText).
// - TCheckBox OnClick whenever Checked changes, by a click or by code;
//   TRadioButton OnClick when it becomes checked, by a click or by code.
// - TListBox OnClick when the user changes the selection (not when code
//   sets ItemIndex); OnDblClick on a double click anywhere in the list.
// - Key events (OnKeyDown, OnKeyPress, OnKeyUp) are TWinControl's.
//
// Labels, check boxes and radio buttons draw on their parent's colour while
// ParentColor is set (the default), else on their own Color. Index
// arguments out of range raise EListError (list boxes) or EStringListError
// (the string lists Lines() and Items()).
//
// Each family has its own header; this one includes them all, for the
// units that use several.
#pragma once

#include "platform/vcl/ui/TBrushedControl.h"
#include "platform/vcl/ui/TButtonControl.h"
#include "platform/vcl/ui/TEdit.h"
#include "platform/vcl/ui/TGroupBox.h"
#include "platform/vcl/ui/TLabel.h"
#include "platform/vcl/ui/TListBox.h"
