# One compiled copy of the JUCE modules that the tools and host tests need to
# load the built plug-in as a host does, and to read and write audio files.
# Consumers get its include paths and definitions without compiling JUCE again.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HOST_MEDIA REQUIRED IMPORTED_TARGET flac libpng libjpeg)

add_library(hearthvane_host_juce STATIC)
target_link_libraries(hearthvane_host_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::HOST_MEDIA)
target_compile_definitions(hearthvane_host_juce
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_CHECK_MEMORY_LEAKS=0
    INTERFACE
        $<TARGET_PROPERTY:hearthvane_host_juce,COMPILE_DEFINITIONS>)
target_include_directories(hearthvane_host_juce
    INTERFACE $<TARGET_PROPERTY:hearthvane_host_juce,INCLUDE_DIRECTORIES>)
set_target_properties(hearthvane_host_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
