// The window toolkit in one include.
//
// A program window derives from WindowImplBase, names its class, skin folder
// and skin file, maps the notifications it wants, and runs the sequence
// create, centre, show modally, then the message loop until the quit message
// its destruction posts:
//
//   class OpenScene : public DuiLib::WindowImplBase {
//   public:
//       OpenScene() { mapNotification(L"click", &OpenScene::onClick); }
//       std::wstring windowClassName() const override { return L"OpenSceneWindow"; }
//       std::wstring skinFolder() override { return L"UI/"; }
//       std::wstring skinFile() override { return L"English/OpenScene.xml"; }
//       long handleMessage(const DuiLib::Message& msg) override {
//           if (msg.type == DuiLib::MessageType::Destroy) DuiLib::postQuitMessage(0);
//           return WindowImplBase::handleMessage(msg);
//       }
//       void onClick(DuiLib::Notification& n) override { if (n.sender->name() == L"ButtonExit") close(1); }
//   };
//
//   if (window.create(nullptr, L"Open or Create Scene", 0x96C80000, 0x60000)) {
//       window.centerWindow();
//       window.showModal();
//       DuiLib::messageLoop();
//       DuiLib::shutdownToolkit();
//   }
//
// Skins: "<Window size='w,h' caption='l,t,r,b'>", "<Font name size bold
// italic underline default>" elements (indices in order), and one root
// control. Element names are the control class names: Control, Container,
// VerticalLayout, HorizontalLayout, List, ListContainerElement,
// ListLabelElement, Label, Text, Button, Option, CheckBox (an Option), Edit,
// Combo; any other name goes to the window's createCustomControl.
#pragma once

#include "FileDialog.h"
#include "UIBase.h"
#include "UICombo.h"
#include "UICommonControls.h"
#include "UIContainer.h"
#include "UIControl.h"
#include "UIList.h"
#include "UIManager.h"
#include "UIMarkup.h"
#include "UIRender.h"
#include "WindowImplBase.h"
