// The module's entries: the plug-in's descriptor and its window's.

#include "lv2/Plugin.h"
#include "lv2/Ui.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &hearthvane::lv2_layer::Plugin::descriptor : nullptr;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &hearthvane::lv2_layer::Ui::descriptor : nullptr;
}
