// The window toolkit in one include.
#pragma once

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
