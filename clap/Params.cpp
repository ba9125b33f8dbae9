// Parameters and events. A parameter's id is the CLAP id its table row
// publishes (never its place in the table), its value the plain value in its
// own unit. A host's values are applied as the VST3
// applies them, at the start of the block and never echoed back; the
// window's changes reach the host once, in order, and each is applied on the
// thread that reports it at the moment it is reported, so the host is always
// told the value the processor holds.

#include "clap/Plugin.h"

#include <cmath>
#include <cstdio>

namespace hearthvane::clap_layer
{
namespace
{
// True for well-formed UTF-8 alone: no overlong form, no surrogate, nothing
// past U+10FFFF, nothing cut short.
bool isWellFormedUtf8 (const char* text) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    while (*s != 0)
    {
        const unsigned char c = *s;
        int more = 0;
        std::uint32_t code = 0, least = 0;
        if (c < 0x80)
        {
            ++s;
            continue;
        }
        if ((c & 0xe0) == 0xc0)
            more = 1, code = c & 0x1fu, least = 0x80;
        else if ((c & 0xf0) == 0xe0)
            more = 2, code = c & 0x0fu, least = 0x800;
        else if ((c & 0xf8) == 0xf0)
            more = 3, code = c & 0x07u, least = 0x10000;
        else
            return false;
        ++s;
        for (int i = 0; i < more; ++i, ++s)
        {
            if ((*s & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (*s & 0x3fu);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
    }
    return true;
}
} // namespace

const clap_plugin_params_t Plugin::params {
    [] (const clap_plugin_t*) { return (uint32_t) numParameters; },
    [] (const clap_plugin_t*, uint32_t index, clap_param_info_t* info) { return paramInfo (index, info); },
    [] (const clap_plugin_t* p, clap_id id, double* v) { return of (p).paramValue (id, v); },
    [] (const clap_plugin_t* p, clap_id id, double v, char* text, uint32_t size) { return of (p).valueToText (id, v, text, size); },
    [] (const clap_plugin_t*, clap_id id, const char* text, double* v) { return textToValue (id, text, v); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { of (p).flush (in, out); },
};

// Main thread.
bool Plugin::paramInfo (uint32_t index, clap_param_info_t* info)
{
    if (index >= (uint32_t) numParameters || info == nullptr)
        return false;
    const auto& def = parameterDefs[index];
    *info = {};
    info->id = def.published.clap;
    info->flags = 0;
    if (def.has (role::automatable))
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (def.kind == ParamKind::room || def.kind == ParamKind::toggle)
        info->flags |= CLAP_PARAM_IS_STEPPED;
    else
        info->flags |= CLAP_PARAM_IS_MODULATABLE;
    if ((Param) index == Param::bypass)
        info->flags |= CLAP_PARAM_IS_BYPASS;
    std::snprintf (info->name, sizeof info->name, "%s", def.name);
    info->min_value = def.min;
    info->max_value = def.max;
    info->default_value = def.defaultValue;
    return true;
}

// Main thread.
bool Plugin::paramValue (clap_id id, double* v) const
{
    const int row = rowOfClapId (id);
    if (row < 0 || v == nullptr)
        return false;
    *v = processor->value ((Param) row);
    return true;
}

// Main thread. The parameter's own text, with its unit, as hosts show the VST3's.
bool Plugin::valueToText (clap_id id, double v, char* text, uint32_t size) const
{
    const int row = rowOfClapId (id);
    if (row < 0 || text == nullptr || size == 0 || ! std::isfinite (v))
        return false;
    auto& p = processor->parameter ((Param) row);
    auto shown = p.getText (p.convertTo0to1 ((float) v), 64);
    if (p.getLabel().isNotEmpty())
        shown << " " << p.getLabel();
    std::snprintf (text, size, "%s", shown.toRawUTF8());
    return true;
}

// Main thread. Typed text, read as the window and the renderer read it;
// text that is not well-formed UTF-8 is no value.
bool Plugin::textToValue (clap_id id, const char* text, double* v)
{
    const int row = rowOfClapId (id);
    if (row < 0 || text == nullptr || v == nullptr || ! isWellFormedUtf8 (text))
        return false;
    const auto value = typedValue (parameterDefs[(size_t) row], juce::String::fromUTF8 (text));
    if (! value.has_value())
        return false;
    *v = *value;
    return true;
}

// The audio thread while active, else the main thread.
void Plugin::flush (const clap_input_events_t* in, const clap_output_events_t* out) noexcept
{
    if (stage.load() == Stage::created)
        return;
    readEvents (in);
    sendWindowChanges (out);
}

// A value for a parameter from the host, or the window's as it is reported:
// through the parameter, whose listeners update the processor's values, and
// never heard as the window's.
void Plugin::applyHostValue (juce::AudioProcessorParameter& p, double plain) noexcept
{
    const auto normalised = static_cast<juce::RangedAudioParameter&> (p).convertTo0to1 ((float) plain);
    if (juce::approximatelyEqual (p.getValue(), normalised))
        return;
    fromHost = true;
    p.setValue (normalised);
    p.sendValueChangedMessageToListeners (normalised);
    fromHost = false;
}

void Plugin::readEvents (const clap_input_events_t* in) noexcept
{
    if (in == nullptr || in->size == nullptr || in->get == nullptr)
        return;
    const auto& parameters = processor->getParameters();
    const auto count = in->size (in);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* e = in->get (in, i);
        if (e == nullptr || e->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        if (e->type == CLAP_EVENT_PARAM_VALUE && e->size >= sizeof (clap_event_param_value_t))
        {
            const auto* v = reinterpret_cast<const clap_event_param_value_t*> (e);
            if (const int row = rowOfClapId (v->param_id); row >= 0 && row < parameters.size() && std::isfinite (v->value))
                applyHostValue (*parameters[row], v->value);
        }
        else if (e->type == CLAP_EVENT_PARAM_MOD && e->size >= sizeof (clap_event_param_mod_t))
        {
            const auto* m = reinterpret_cast<const clap_event_param_mod_t*> (e);
            if (const int row = rowOfClapId (m->param_id); row >= 0)
                processor->modulate ((Param) row, std::isfinite (m->amount) ? (float) m->amount : 0.0f);
        }
    }
}

// The window's changes as the host's events. A value is applied here, after
// the host's own events of the block, so the later of the two holds and is
// what the host hears. What the host's queue refuses waits for the next call;
// a backlog waiting on the message thread is moved on there.
void Plugin::sendWindowChanges (const clap_output_events_t* out) noexcept
{
    if (out == nullptr || out->try_push == nullptr)
        return;
    const auto& parameters = processor->getParameters();
    windowChanges.send ([&] (const WindowChange& c) {
        if (c.kind == WindowChange::value)
        {
            auto& p = static_cast<juce::RangedAudioParameter&> (*parameters[(int) c.id]);
            applyHostValue (p, c.plain);
            clap_event_param_value_t v {};
            v.header = { sizeof v, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            v.param_id = parameterDefs[c.id].published.clap;
            v.note_id = v.port_index = v.channel = v.key = -1;
            v.value = (double) p.convertFrom0to1 (p.getValue());
            return out->try_push (out, &v.header);
        }
        clap_event_param_gesture_t g {};
        g.header = { sizeof g, 0, CLAP_CORE_EVENT_SPACE_ID,
                     (uint16_t) (c.kind == WindowChange::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END), 0 };
        g.param_id = parameterDefs[c.id].published.clap;
        return out->try_push (out, &g.header);
    });
    if (windowChanges.backlogWaiting())
        host->request_callback (host);
}

// The processor's parameters tell of the window's changes here (message
// thread); a host's values, which arrive with fromHost set, and a host's
// state load are the host's own.
void Plugin::parameterValueChanged (int index, float normalised)
{
    if (fromHost || loadingState || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    auto* p = static_cast<juce::RangedAudioParameter*> (processor->getParameters()[index]);
    windowChanged ({ WindowChange::value, (std::uint32_t) index, (double) p->convertFrom0to1 (normalised) });
}

void Plugin::parameterGestureChanged (int index, bool starting)
{
    if (loadingState || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    windowChanged ({ starting ? WindowChange::begin : WindowChange::end, (std::uint32_t) index, 0.0 });
}

void Plugin::windowChanged (const WindowChange& c)
{
    if (c.id >= (std::uint32_t) numParameters)
        return;
    windowChanges.add (c);
    requestFlush();
}

void Plugin::requestFlush() const
{
    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

} // namespace hearthvane::clap_layer
