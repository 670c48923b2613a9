# JUCE 7.0.5 writes the scale points of choice parameters as normalised values (0,
# 0.333, 0.667, 1) while their lv2:minimum/maximum are in real units (0 .. 3). Hosts
# then send 0.333 for the second item, which the plug-in reads as a third of the first
# step. Each scale point of a multi-step enumeration is rewritten in real units.
/^plug:/ { maximum = 1 }
/lv2:maximum/ {
    for (i = 1; i < NF; ++i)
        if ($i == "lv2:maximum")
            maximum = $(i + 1) + 0
}
maximum > 1 && /rdf:value/ {
    for (i = 1; i < NF; ++i)
        if ($i == "rdf:value")
        {
            index_value = int ($(i + 1) * maximum + 0.5)
            sub (/rdf:value [0-9.eE+-]+/, "rdf:value " index_value)
        }
}
{ print }
