#pragma once
// Every widget of the kit (one header each under widgets/).

#include "vexil/ui/widgets/checkbox.h"
#include "vexil/ui/widgets/color_picker.h"
#include "vexil/ui/widgets/combo_box.h"
#include "vexil/ui/widgets/custom_button.h"
#include "vexil/ui/widgets/drag_value.h"
#include "vexil/ui/widgets/hyperlink.h"
#include "vexil/ui/widgets/image_button.h"
#include "vexil/ui/widgets/progress_bar.h"
#include "vexil/ui/widgets/radio.h"
#include "vexil/ui/widgets/selectable_label.h"
#include "vexil/ui/widgets/separator.h"
#include "vexil/ui/widgets/slider.h"
