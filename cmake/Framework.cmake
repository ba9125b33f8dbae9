# The framework's compiled code, a library of its own: the JUCE modules the
# plug-in uses, compiled once with the plug-in's settings. Every layer that
# uses the framework links it through hearthvane_juce (plugin/CMakeLists.txt),
# and so does the plug-in target, which compiles none of the modules itself.
# Kept out of plugin/ because the module sources are headers only there.
add_library(hearthvane_framework STATIC)
target_link_libraries(hearthvane_framework
    PRIVATE juce::juce_audio_utils juce::juce_audio_plugin_client
    PUBLIC juce::juce_recommended_config_flags)
target_include_directories(hearthvane_framework PRIVATE $<TARGET_PROPERTY:Hearthvane,INCLUDE_DIRECTORIES>)
target_compile_definitions(hearthvane_framework PRIVATE $<TARGET_PROPERTY:Hearthvane,COMPILE_DEFINITIONS>)
# As the framework builds its plug-in code: nothing exported from the modules,
# which also lets the compiler inline across the framework's own calls.
set_target_properties(hearthvane_framework PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
# Debian's framework decodes images with the system's libpng and libjpeg,
# which come after the framework on every link line.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(hearthvane_framework PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
