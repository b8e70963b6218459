#!/bin/sh
# Writes the linker script lines (for cmake/PluginLayout.cmake) that put, beside the static
# initialisers, the code of the kept-apart libraries that those initialisers run. Read from
# the libraries' relocations and symbol tables, so the list follows the code without a
# profile: starting from every .text.startup section and .init_array entry, it follows what
# each reached function refers to while that function has a section of its own (templates,
# inline functions, code built with -ffunction-sections); an object's whole .text is taken
# along only within two steps of an initialiser, since everything the object holds hangs off
# it.
#   plugin_startup_callees.sh <output> <kept-apart archives...> -- <other archives...>
set -eu
output=$1
shift
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
kind=cold
for archive in "$@"; do
    if [ "$archive" = "--" ]; then
        kind=other
        continue
    fi
    name=$(basename "$archive")
    # R <archive> <member> <section> <symbol>: a reference; D ... : a function's definition.
    objdump -r "$archive" 2>/dev/null | awk -v archive="$name" '
        /:     file format / { member = $1; sub(/:$/, "", member); next }
        /^RELOCATION RECORDS FOR / { section = $4; gsub(/[\[\]:]/, "", section); next }
        /^[0-9a-f]+ +R_X86_64_/ && (section ~ /^\.text/ || section == ".init_array") {
            symbol = $3; sub(/[-+]0x[0-9a-f]+$/, "", symbol)
            print "R", archive, member, section, symbol
        }'
    objdump -t "$archive" 2>/dev/null | awk -v archive="$name" -v kind="$kind" '
        /:     file format / { member = $1; sub(/:$/, "", member); next }
        / F \.text/ { print "D", archive, member, $(NF - 2), $NF, kind }'
done >"$listing"
awk '
    $1 == "D" {
        node = $2 " " $3 " " $4
        definedBy[$5] = definedBy[$5] SUBSEP node
        cold[node] = ($6 == "cold")
        next
    }
    $1 == "R" {
        node = $2 " " $3 " " $4
        # A section symbol (.text+0x40: a local function) stands for that section of the member.
        target = ($5 ~ /^\.text/) ? ("=" $2 " " $3 " " $5) : $5
        refs[node] = refs[node] SUBSEP target
        if ($4 ~ /^\.text\.startup/ || $4 == ".init_array") roots[node] = 1
        next
    }
    # Lists are joined with SUBSEP and start with it: their first element is empty.
    function reach(target, depth,    n, nodes, i) {
        if (target == "") return
        if (substr(target, 1, 1) == "=") n = split(substr(target, 2), nodes, SUBSEP)
        else if (target in definedBy) n = split(definedBy[target], nodes, SUBSEP)
        else n = 0
        for (i = 1; i <= n; i++) if (nodes[i] != "") visit(nodes[i], depth)
    }
    function visit(node, depth,    parts, section, start, n, targets, i) {
        split(node, parts, " ")
        section = parts[3]
        if (section ~ /^\.text\.(unlikely|exit)/) return
        # Steps count from the initialiser: the whole .text of an object only two steps away.
        start = section ~ /^\.text\.startup/ || section == ".init_array"
        if (start) depth = 0
        if (section == ".text" && depth > 2) return
        if (node in seen) return
        seen[node] = 1
        if (cold[node] && !start)
            print (section == ".text") ? "    *" parts[1] ":" parts[2] "(.text)" : "    *(" section ")"
        if (!(node in refs)) return
        n = split(refs[node], targets, SUBSEP)
        for (i = 1; i <= n; i++) reach(targets[i], depth + 1)
    }
    END { for (root in roots) visit(root, 0) }
' "$listing" | sort -u >"$output"
