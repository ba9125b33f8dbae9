# cmake -D BUNDLE=path/to/Hearthvane.lv2 -P TidyLv2Metadata.cmake
# Runs after the framework's helper has written the bundle's Turtle files.
if(NOT EXISTS "${BUNDLE}/dsp.ttl" OR NOT EXISTS "${BUNDLE}/manifest.ttl")
    message(FATAL_ERROR "TidyLv2Metadata: no Turtle files in ${BUNDLE}")
endif()

# An empty foaf:mbox reads as a path inside the bundle; with no address, none.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REGEX REPLACE "[\t ]*foaf:mbox <> ;\n" "" dsp "${dsp}")
# The plug-in's class, as hosts sort their lists; a project too, which is
# what its maker and release describe; and a description that says what it
# does rather than repeating the name.
string(REPLACE "\ta lv2:Plugin ;\n\tdoap:name \"Hearthvane\" ;\n\tdoap:description \"Hearthvane\" ;"
       "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n\tdoap:name \"Hearthvane\" ;\n\tdoap:description \"A reverb that places a recording inside one of six rooms of a house, with a movable source and listener and a door into the next room.\" ;"
       dsp "${dsp}")
# Port properties belong to ports; on a parameter they are an error to
# validators. The parameters keep their ranges and named values (scale
# points), which is what hosts build their controls from.
string(REGEX REPLACE "\n\tlv2:portProperty lv2:(enumeration|toggled)( , lv2:(enumeration|toggled))* ;" "" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# The UI: noUserResize is a feature, not extension data (the window resizes
# anyway), and the options interface is extension data, not a feature.
file(READ "${BUNDLE}/ui.ttl" ui)
string(REPLACE "\t\tui:noUserResize ,\n" "" ui "${ui}")
string(REPLACE "\tlv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n" "\tlv2:optionalFeature\n\t\tui:resize ,\n" ui "${ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

# The single nameless program exists for VST3 hosts; as an LV2 preset it would
# be a preset with an empty label, so the bundle leaves it out.
file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REPLACE "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , lv2:ReverbPlugin ;\n" manifest "${manifest}")
string(REGEX REPLACE "<[^<>\n]*>\n\ta pset:Preset ;\n\tlv2:appliesTo <[^<>\n]*> ;\n\trdfs:label \"\" ;\n[^\n]*\n\n?"
       "" manifest "${manifest}")
file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
