#!/usr/bin/env bash
# Command-line checks of zq_render: bad arguments, unreadable inputs and outputs that cannot or
# must not be written end with a message and a non-zero exit (never a crash) and leave nothing
# written; a small note list renders into a WAV, from and to the standard streams too. Run by
# ctest with a fresh ZELQUORIN_BASE as the scratch folder.
set -u
render="$1"
ZQ_BUNDLE="${2:-}"
dir="${ZELQUORIN_BASE:?}"
failures=0
# Renders load a copy of the bundle with a data folder of its own: nothing of the build
# tree's data folder is read or written.
if [ -n "$ZQ_BUNDLE" ]; then
    ZQ_BUNDLE="$("$(dirname "$0")/private_bundle.sh" "$ZQ_BUNDLE" "$dir/bundle")"
    export ZQ_RENDER_BUNDLE="$ZQ_BUNDLE"
fi

# Same samples: the WAV header carries a time stamp, so only the data chunks are compared.
same_audio() {
    local a b
    a=$(grep -boa data "$1" | head -n 1 | cut -d: -f1)
    b=$(grep -boa data "$2" | head -n 1 | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && cmp -s <(tail -c +"$((a + 1))" "$1") <(tail -c +"$((b + 1))" "$2")
}

expect() { # expect <exit code> <text in stderr> <arguments...>
    local code="$1" text="$2"
    shift 2
    local err
    err="$("$render" "$@" 2>&1 >/dev/null)"
    local got=$?
    if [ "$got" -ne "$code" ] || ! grep -qF -- "$text" <<<"$err"; then
        echo "FAIL: zq_render $* -> exit $got, \"$err\" (wanted $code, \"$text\")"
        failures=$((failures + 1))
    fi
}

expect 2 "sample rate must be a whole number 8000..192000" -r abc -o "$dir/x.wav"
expect 2 "sample rate must be a whole number 8000..192000" -r 0 -o "$dir/x.wav"
expect 2 "block size must be a whole number 1..8192" -b 0 -o "$dir/x.wav"
expect 2 "tail must be 0..60 seconds" -t nan -o "$dir/x.wav"
expect 2 "unknown option \"-x\"" -x
expect 2 "option -n needs a value" -n
expect 1 "cannot read note list \"$dir/missing.txt\"" -n "$dir/missing.txt" -o "$dir/x.wav"
printf '0 60 100 0.1\n0.05 64\n' >"$dir/bad.txt"
expect 1 "bad.txt: line 2: expected \"start note velocity length\", found 2 fields" -n "$dir/bad.txt" -o "$dir/x.wav"
expect 1 "cannot write \"$dir/no/such/folder/x.wav\"" -o "$dir/no/such/folder/x.wav" -t 0

expect 1 "cannot read preset file \"$dir/missing.zqp\"" -p "$dir/missing.zqp" -o "$dir/x.wav"
printf 'hello\n' >"$dir/junk.zqp"
expect 1 "junk.zqp: not a preset text" -p "$dir/junk.zqp" -o "$dir/x.wav"
printf '#QZ=Zelquorin\n#cm=FXU1\nMix=0.00\n' >"$dir/dry.zqp"
if ! out="$("$render" -p "$dir/dry.zqp" -o "$dir/dry.wav" -t 0.1 2>&1)" || ! grep -q "preset $dir/dry.zqp" <<<"$out"; then
    echo "FAIL: rendering with a preset: $out"
    failures=$((failures + 1))
fi

if ! out="$("$render" -v -p "$dir/dry.zqp" -o "$dir/vst2.wav" -t 0.1 2>&1)" ||
    ! grep -q "through the VST 2 adapter" <<<"$out" || ! grep -q "preset $dir/dry.zqp" <<<"$out"; then
    echo "FAIL: rendering through the VST 2 adapter: $out"
    failures=$((failures + 1))
fi

printf '# two short notes\n0 60 100 0.1\n0.05 67 90 0.1\n' >"$dir/notes.txt"
# The same notes through the AAX processing side, with a preset as the host's chunk: audible.
if ! out="$("$render" -a -p "$dir/dry.zqp" -n "$dir/notes.txt" -o "$dir/aax.wav" -r 48000 -b 100 -t 0.2 2>&1)"; then
    echo "FAIL: rendering through AAX: $out"
    failures=$((failures + 1))
elif ! grep -q "2 notes, 0.350 s at 48000 Hz, stereo 32-bit float, blocks of 100, through AAX" <<<"$out" ||
    grep -q "peak 0.0000" <<<"$out"; then
    echo "FAIL: unexpected AAX summary: $out"
    failures=$((failures + 1))
fi
if ! out="$("$render" -n "$dir/notes.txt" -o "$dir/ok.wav" -r 48000 -b 100 -t 0.2 2>&1)"; then
    echo "FAIL: rendering a note list: $out"
    failures=$((failures + 1))
elif ! grep -q "2 notes, 0.350 s at 48000 Hz" <<<"$out" || [ ! -s "$dir/ok.wav" ]; then
    echo "FAIL: unexpected summary or no WAV: $out"
    failures=$((failures + 1))
fi
expect 2 "a parameter change is ID=VALUE[@SECONDS]" --param 3=2 -o "$dir/x.wav"
expect 2 "tempo must be 20..999" --tempo 5 -o "$dir/x.wav"
expect 2 "length must be 0.001..3600 seconds" --length 0 -o "$dir/x.wav"
expect 2 "not two of them" -n "$dir/notes.txt" --midi "$dir/song.mid"
expect 1 "line 1: expected" --notes "0 60" -o "$dir/x.wav"
if ! out="$("$render" --notes "0 60 100 0.1; 0.1 64 100 0.1" -o "$dir/inline.wav" -t 0.1 2>&1)" ||
    ! grep -q "2 notes, 0.300 s" <<<"$out"; then
    echo "FAIL: rendering notes from the command line: $out"
    failures=$((failures + 1))
fi
expect 1 "cannot load plug-in \"$dir/None.vst3\"" --plugin "$dir/None.vst3" -o "$dir/x.wav"
expect 1 "cannot read MIDI file \"$dir/missing.mid\"" --midi "$dir/missing.mid" -o "$dir/x.wav"
printf 'MThd\0\0\0\6\0\0\0\1\0' >"$dir/cut.mid"
expect 1 "cut.mid: not a Standard MIDI File" --midi "$dir/cut.mid" -o "$dir/x.wav"

# A Standard MIDI File: one note of half a second at 120 quarters a minute.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\14\0\220\074\144\140\200\074\0\0\377\057\0' >"$dir/song.mid"
if ! out="$("$render" --midi "$dir/song.mid" -o "$dir/song.wav" -t 0.1 2>&1)" || ! grep -q "1 notes, 0.600 s" <<<"$out"; then
    echo "FAIL: rendering a MIDI file: $out"
    failures=$((failures + 1))
fi

# A MIDI file's program change and controllers are handed on: the summary counts them (the
# program names no preset in this empty user folder, but the Program parameter takes it).
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\027\0\300\001\0\260\100\177\0\220\074\144\140\200\074\0\0\340\0\100\0\377\057\0' >"$dir/programs.mid"
if ! out="$("$render" --midi "$dir/programs.mid" -o "$dir/programs.wav" -t 0.1 2>&1)" ||
    ! grep -q "1 notes, 0.600 s" <<<"$out" ||
    ! grep -q "3 MIDI channel messages as parameter changes, 0 without a parameter of the plug-in" <<<"$out"; then
    echo "FAIL: a MIDI file's program change and controllers: $out"
    failures=$((failures + 1))
fi

# A note list saved with a UTF-8 byte-order mark, as a text editor may.
printf '\xEF\xBB\xBF0 60 100 0.1\n' >"$dir/bom.txt"
if ! out="$("$render" -n "$dir/bom.txt" -o "$dir/bom.wav" -t 0.1 2>&1)" || ! grep -q "1 notes, 0.200 s" <<<"$out"; then
    echo "FAIL: a note list with a byte-order mark: $out"
    failures=$((failures + 1))
fi

# A saved state renders the same audio when it is loaded back; the summary names the plug-in.
if ! out="$("$render" -p "$dir/dry.zqp" -n "$dir/notes.txt" -o "$dir/a.wav" -t 0.2 --save-state "$dir/a.state" 2>&1)" ||
    ! grep -q "plug-in Zelquorin by zavo" <<<"$out" || ! grep -q "state saved to" <<<"$out"; then
    echo "FAIL: saving a state: $out"
    failures=$((failures + 1))
elif ! out="$("$render" --state "$dir/a.state" -n "$dir/notes.txt" -o "$dir/b.wav" -t 0.2 2>&1)" ||
    ! same_audio "$dir/a.wav" "$dir/b.wav"; then
    echo "FAIL: the loaded state renders differently: $out"
    failures=$((failures + 1))
fi

# Arguments refused before anything is rendered or written, each with its reason: an input
# that is empty or a folder, an id the plug-in does not list, an output that names an input.
: >"$dir/empty.state"
mkdir -p "$dir/folder"
cp "$dir/notes.txt" "$dir/kept.txt"
ln -sf "$dir/notes.txt" "$dir/notes-link.txt"
refused=(
    "1|the state file \"$dir/empty.state\" is empty|--state|$dir/empty.state|-o|$dir/x.wav"
    "1|cannot read state file \"$dir/folder\": it is a folder|--state|$dir/folder|-o|$dir/x.wav"
    "1|cannot read note list \"$dir/folder\": it is a folder|-n|$dir/folder|-o|$dir/x.wav"
    "1|cannot read MIDI file \"$dir/folder\": it is a folder|--midi|$dir/folder|-o|$dir/x.wav"
    "1|cannot read preset file \"$dir/folder\": it is a folder|-p|$dir/folder|-o|$dir/x.wav"
    "1|\"Zelquorin\" has no parameter 99999|--param|99999=0.5|-o|$dir/x.wav"
    "2|-o \"$dir/notes.txt\" names the note list (-n)|-n|$dir/notes.txt|-o|$dir/notes.txt"
    "2|-o \"$dir/notes-link.txt\" names the note list (-n)|-n|$dir/notes.txt|-o|$dir/notes-link.txt"
    "2|-o \"$dir/song.mid\" names the MIDI file (--midi)|--midi|$dir/song.mid|-o|$dir/song.mid"
    "2|-o \"$dir/dry.zqp\" names the preset (-p)|-p|$dir/dry.zqp|-o|$dir/dry.zqp"
    "2|-o \"$dir/a.state\" names the state (--state)|--state|$dir/a.state|-o|$dir/a.state"
    "2|--save-state \"$dir/notes.txt\" names the note list (-n)|-n|$dir/notes.txt|--save-state|$dir/notes.txt"
    "2|-o and --save-state name the same file|-o|$dir/same.out|--save-state|$dir/same.out"
)
for row in "${refused[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    rm -f "$dir/x.wav"
    expect "${fields[0]}" "${fields[1]}" "${fields[@]:2}"
    if [ -e "$dir/x.wav" ]; then
        echo "FAIL: zq_render ${fields[*]:2} wrote its output"
        failures=$((failures + 1))
    fi
done
if ! cmp -s "$dir/notes.txt" "$dir/kept.txt"; then
    echo "FAIL: a refused render changed the note list"
    failures=$((failures + 1))
fi

# Outputs refused with their reason, before a block is rendered or after, and nothing written:
# no WAV, no state, no file named after a second plug-in; the inputs and an older WAV of that
# name stay whole. A state is written only once the WAV is, so a state that cannot be written
# takes the WAV with it.
cd "$dir" || exit 1
lib="${ZQ_BUNDLE:-}/Contents/x86_64-linux/Zelquorin.so"
cp "$lib" "$dir/lib.kept"
cp "$dir/a.state" "$dir/x-1-Zelquorin.wav"
cp "$dir/a.state" "$dir/state.kept"
printf 'an older take\n' >"$dir/older.take"
cp "$dir/older.take" "$dir/x.wav"
two=(--plugin "${ZQ_BUNDLE:-}" --plugin "${ZQ_BUNDLE:-}")
unwritten=(
    "1|cannot write state file \"$dir/folder\": Is a directory|--save-state|$dir/folder"
    "1|cannot write state file \"$dir/no/such/a.state\": No such file or directory|--save-state|$dir/no/such/a.state"
    "1|cannot write state file \"/dev/full\": No space left on device|--save-state|/dev/full"
    "1|cannot write \"$dir/folder\": Is a directory|-o|$dir/folder"
    "1|cannot finish \"/dev/full\": No space left on device|-o|/dev/full"
    "2|the WAV of plug-in 2 (-o) \"$dir/x-1-Zelquorin.wav\" names the state (--state)|--state|$dir/x-1-Zelquorin.wav|${two[*]}"
    "2|the WAV of plug-in 2 (-o) \"$dir/x-1-Zelquorin.wav\" names the note list (-n)|-n|$dir/x-1-Zelquorin.wav|${two[*]}"
    "2|the WAV of plug-in 2 (-o) and --save-state name the same file|--save-state|$dir/x-1-Zelquorin.wav|${two[*]}"
    "2|-o - writes one WAV to standard output, and 2 plug-ins make one each: give -o FILE|-o|-|${two[*]}"
    "2|-o \"$lib\" lies in the plug-in \"${ZQ_BUNDLE:-}\": writing it would damage the plug-in|--plugin|${ZQ_BUNDLE:-}|-o|$lib"
    "2|--save-state \"${ZQ_BUNDLE:-}/Contents/x\" lies in the plug-in|--save-state|${ZQ_BUNDLE:-}/Contents/x"
    "2|-o \"$lib\" lies in the plug-in \"$lib\"|--plugin|$lib|-o|$lib"
    "2|the note list (-n) and the state (--state) both read standard input (-): only one can|-n|-|--state|-"
)
for row in "${unwritten[@]}"; do
    IFS='|' read -r -a fields <<<"$row"
    # The plug-in pair is one field of the table: split at its blanks (the paths hold none).
    args=()
    for field in "${fields[@]:2}"; do
        if [ "$field" = "${two[*]}" ]; then args+=("${two[@]}"); else args+=("$field"); fi
    done
    expect "${fields[0]}" "${fields[1]}" -n "$dir/notes.txt" -t 0.1 -o "$dir/x.wav" "${args[@]}" </dev/null
    if ! cmp -s "$dir/x.wav" "$dir/older.take" || ! cmp -s "$dir/x-1-Zelquorin.wav" "$dir/state.kept" ||
        ! cmp -s "$lib" "$dir/lib.kept" || [ -e "$dir/no" ] ||
        [ -n "$(find "$dir" "${ZQ_BUNDLE:-$dir}" -maxdepth 3 \( -name '.*.??????' -o -name '--*' \))" ]; then
        echo "FAIL: zq_render ${args[*]} wrote or changed a file"
        failures=$((failures + 1))
    fi
done
rm -f "$dir/x-1-Zelquorin.wav"

# Standard streams: a note list and a MIDI file read from standard input render as from their
# files; -o - writes the WAV to standard output, through a pipe too, with the summary on
# standard error; --save-state - writes the state there.
"$render" -n "$dir/notes.txt" -o "$dir/file.wav" -t 0.2 >/dev/null 2>&1
"$render" --midi "$dir/song.mid" -o "$dir/song.wav" -t 0.1 >/dev/null 2>&1
if ! "$render" -n - -o "$dir/stdin.wav" -t 0.2 <"$dir/notes.txt" >/dev/null 2>&1 || ! same_audio "$dir/file.wav" "$dir/stdin.wav"; then
    echo "FAIL: a note list from standard input"
    failures=$((failures + 1))
fi
if ! "$render" --midi - -o "$dir/stdin.wav" -t 0.1 <"$dir/song.mid" >/dev/null 2>&1 || ! same_audio "$dir/song.wav" "$dir/stdin.wav"; then
    echo "FAIL: a MIDI file from standard input"
    failures=$((failures + 1))
fi
expect 1 "standard input: not a Standard MIDI File" --midi - -o "$dir/x.wav" </dev/null
if ! err="$("$render" -n "$dir/notes.txt" -o - -t 0.2 2>&1 >"$dir/stdout.wav")" || ! same_audio "$dir/file.wav" "$dir/stdout.wav" ||
    ! grep -q "wrote standard output" <<<"$err"; then
    echo "FAIL: -o - into a file: $err"
    failures=$((failures + 1))
fi
if ! "$render" -n "$dir/notes.txt" -o - -t 0.2 2>"$dir/pipe.err" | cat >"$dir/pipe.wav" || ! same_audio "$dir/file.wav" "$dir/pipe.wav" ||
    [ "$(head -c 4 "$dir/pipe.wav")" != "RIFF" ] || ! grep -q "faster than real time" "$dir/pipe.err"; then
    echo "FAIL: -o - into a pipe: $(cat "$dir/pipe.err")"
    failures=$((failures + 1))
fi
"$render" -n "$dir/notes.txt" -o "$dir/x.wav" -t 0.2 --save-state - 2>/dev/null | cat >"$dir/piped.state"
if [ ! -s "$dir/piped.state" ] || ! "$render" --state "$dir/piped.state" -n "$dir/notes.txt" -o "$dir/x.wav" -t 0.2 >/dev/null 2>&1 ||
    ! same_audio "$dir/file.wav" "$dir/x.wav"; then
    echo "FAIL: --save-state - into a pipe"
    failures=$((failures + 1))
fi
for text in "- writes it to standard output" "note list (- reads standard input)" "Standard MIDI File (- reads standard input)"; do
    if ! "$render" -h | tr -s ' \n' ' ' | grep -qF -- "$text"; then
        echo "FAIL: -h does not say \"$text\""
        failures=$((failures + 1))
    fi
done
# A symbolic link as -o: the file it points to is written, the link stays.
ln -sf "$dir/target.wav" "$dir/link.wav"
if ! "$render" -n "$dir/notes.txt" -o "$dir/link.wav" -t 0.2 >/dev/null 2>&1 || [ ! -L "$dir/link.wav" ] ||
    ! same_audio "$dir/file.wav" "$dir/target.wav"; then
    echo "FAIL: -o through a symbolic link"
    failures=$((failures + 1))
fi

# A MIDI file's All Notes Off ends the held note where it comes (0.25 s), as the note list's
# end does, though the file goes on to 2 s;
# its polyphonic aftertouch reaches the plug-in as poly pressure events.
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\021\0\220\074\144\060\260\173\0\202\120\260\007\144\0\377\057\0' >"$dir/off.mid"
printf '0 60 100 0.25\n' >"$dir/quarter.txt"
if ! out="$("$render" --midi "$dir/off.mid" -o "$dir/off.wav" -t 1 2>&1)" ||
    ! grep -q "1 All Sound Off and All Notes Off messages ended their channel's notes" <<<"$out" ||
    ! "$render" -n "$dir/quarter.txt" -o "$dir/quarter.wav" -t 1 >/dev/null 2>&1 || ! same_audio "$dir/off.wav" "$dir/quarter.wav"; then
    echo "FAIL: All Notes Off in a MIDI file: $out"
    failures=$((failures + 1))
fi
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\023\0\220\074\144\020\240\074\100\020\074\040\140\200\074\0\0\377\057\0' >"$dir/poly.mid"
if ! out="$("$render" --midi "$dir/poly.mid" -o "$dir/poly.wav" -t 0.1 2>&1)" ||
    ! grep -q "2 polyphonic aftertouch messages as poly pressure events" <<<"$out"; then
    echo "FAIL: polyphonic aftertouch in a MIDI file: $out"
    failures=$((failures + 1))
fi

# Two plug-ins in one run: the second writes its own file, each with its own summary.
if ! out="$("$render" -n "$dir/notes.txt" -o "$dir/two.wav" -t 0.1 --plugin "${ZQ_BUNDLE:-}" --plugin "${ZQ_BUNDLE:-}" 2>&1)" ||
    [ ! -s "$dir/two-1-Zelquorin.wav" ] || [ "$(grep -c "faster than real time" <<<"$out")" -ne 2 ]; then
    echo "FAIL: rendering two plug-ins: $out"
    failures=$((failures + 1))
fi

# The same input renders the same samples in every run.
"$render" -n "$dir/notes.txt" -o "$dir/again.wav" -t 0.2 -m >/dev/null 2>&1
"$render" -n "$dir/notes.txt" -o "$dir/again2.wav" -t 0.2 -m >/dev/null 2>&1
if ! same_audio "$dir/again.wav" "$dir/again2.wav"; then
    echo "FAIL: two runs with MultiCore render different samples"
    failures=$((failures + 1))
fi

# The direct path without a host stays for comparisons and the benchmark.
if ! out="$("$render" --direct -n "$dir/notes.txt" -o "$dir/direct.wav" -t 0.1 2>&1)" || ! grep -q "direct" <<<"$out"; then
    echo "FAIL: the direct path: $out"
    failures=$((failures + 1))
fi
exit $((failures > 0))
