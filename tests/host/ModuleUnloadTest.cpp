// The built modules as a host's scanner meets them: what they export, and
// whether they leave memory when unloaded. No framework here, only the
// dynamic loader, as a host that rescans after an upgrade uses it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

// The part of a VST3 factory a host calls to let go of it. Outside the
// anonymous namespace: with no class of this program deriving from it, the
// compiler could otherwise take a call through it for a pure virtual call.
struct Unknown
{
    virtual int queryInterface (const char*, void**) = 0;
    virtual unsigned addRef() = 0;
    virtual unsigned release() = 0;

protected:
    ~Unknown() = default;
};

namespace
{
struct Module
{
    const char* format;
    std::string path;
    std::set<std::string> exports;
};

std::string environmentOr (const char* name, const char* fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr ? value : fallback;
}

const Module modules[] {
    { "VST3", environmentOr ("HEARTHVANE_VST3_BINARY", HEARTHVANE_VST3_BINARY), { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
    { "LV2", environmentOr ("HEARTHVANE_LV2_BINARY", HEARTHVANE_LV2_BINARY), { "lv2_descriptor", "lv2ui_descriptor" } },
    { "CLAP", environmentOr ("HEARTHVANE_CLAP_BINARY", HEARTHVANE_CLAP_BINARY), { "clap_entry" } },
};

// What `nm -D --defined-only` lists: the symbol's type letter and its name.
std::set<std::string> definedDynamicSymbols (const std::string& path, int& uniqueCount)
{
    std::set<std::string> names;
    uniqueCount = 0;
    const auto command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[4096];
    while (std::fgets (line, sizeof line, pipe) != nullptr)
    {
        char type = 0;
        char name[4000] {};
        if (std::sscanf (line, "%*s %c %3999s", &type, name) == 2)
        {
            names.insert (name);
            uniqueCount += type == 'u' ? 1 : 0;
        }
    }
    ::pclose (pipe);
    return names;
}

bool isMapped (const std::string& path)
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
        if (line.find (path) != std::string::npos)
            return true;
    return false;
}

// Loads the module, uses it as a scanner does, and unloads it. The factory
// is called through a type of our own, as a host without the SDK's headers
// does: the undefined-behaviour sanitizer's checks of function and object types are off here.
#if defined(__clang__)
__attribute__ ((no_sanitize ("function", "vptr")))
#endif
void scanOnce (const Module& m)
{
    void* handle = ::dlopen (m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    if (std::string (m.format) == "VST3")
    {
        const auto entry = reinterpret_cast<bool (*) (void*)> (::dlsym (handle, "ModuleEntry"));
        const auto factory = reinterpret_cast<Unknown* (*) ()> (::dlsym (handle, "GetPluginFactory"));
        const auto exit = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit"));
        ASSERT_TRUE (entry != nullptr && factory != nullptr && exit != nullptr);
        ASSERT_TRUE (entry (handle));
        auto* f = factory();
        ASSERT_NE (f, nullptr);
        f->release();
        EXPECT_TRUE (exit());
    }
    else if (std::string (m.format) == "CLAP")
    {
        // clap_entry's version, then init, deinit and get_factory.
        struct Entry
        {
            std::uint32_t version[3];
            bool (*init) (const char*);
            void (*deinit)();
            const void* (*getFactory) (const char*);
        };
        const auto* entry = static_cast<const Entry*> (::dlsym (handle, "clap_entry"));
        ASSERT_NE (entry, nullptr);
        ASSERT_TRUE (entry->init (m.path.c_str()));
        EXPECT_NE (entry->getFactory ("clap.plugin-factory"), nullptr);
        EXPECT_EQ (entry->getFactory ("no.such-factory"), nullptr);
        entry->deinit();
    }
    else
    {
        struct Descriptor
        {
            const char* uri;
        };
        const auto descriptor = reinterpret_cast<const Descriptor* (*) (unsigned)> (::dlsym (handle, "lv2_descriptor"));
        ASSERT_NE (descriptor, nullptr);
        const auto* d = descriptor (0);
        ASSERT_NE (d, nullptr);
        EXPECT_NE (std::string (d->uri).find ("hearthvane"), std::string::npos) << d->uri;
    }
    EXPECT_EQ (::dlclose (handle), 0) << ::dlerror();
}
} // namespace

TEST (Modules, ExportOnlyTheirEntryPointsAndNoUniqueSymbol)
{
    for (const auto& m : modules)
    {
        int unique = 0;
        const auto exported = definedDynamicSymbols (m.path, unique);
        EXPECT_EQ (exported, m.exports) << m.format << ": " << exported.size() << " symbols";
        EXPECT_EQ (unique, 0) << m.format;
    }
}

TEST (Modules, LeaveMemoryWhenUnloadedAndLoadAgain)
{
    for (const auto& m : modules)
        for (int round = 0; round < 3; ++round)
        {
            scanOnce (m);
            EXPECT_FALSE (isMapped (m.path)) << m.format << " still mapped after dlclose, round " << round;
        }
}
