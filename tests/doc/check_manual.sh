#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks of the manual pages, one per call:
#
#   check_manual.sh render PAGE LANGUAGE README
#       PAGE renders with groff and with man without a single warning and
#       passes mandoc's lint (where mandoc is installed), has the sections
#       of its LANGUAGE (de or en) in the order a reader looks for them,
#       names the four headlines, the cron example and exactly the exit
#       codes of README's table; as man shows it at 80 columns (and at
#       widths from 60 to 130) no word is split by hyphenation and nothing
#       one would type is broken across lines (line_breaks.py).
#   check_manual.sh commandline GERMAN ENGLISH BINARY README...
#       The two pages describe one command line: their synopses, the usage
#       lines of BINARY's --help and each README's (the first block of its
#       options section) name the same options in each form, form by form;
#       the pages give an entry to the same options, and every option that
#       BINARY's --help lists has one. And the usage lines are what BINARY
#       takes: each form with all its options is no usage error, and each
#       form with an option of another form is one (64).
#   check_manual.sh codes HEADER README... PAGE...
#       The exit codes that the program's error-contract HEADER defines,
#       those of each README's table (the files ending in .md) and those of
#       each PAGE's exit status section (read from its source, so that no
#       groff is needed) are the same set.
#   check_manual.sh readme README GERMAN BINARY
#       The German README for the users: README links to it before its
#       first section and still opens with its two commands; GERMAN links
#       back, holds README's crontab exactly, shows README's pictures, names
#       every option that BINARY's --help lists, and each of its links
#       leads somewhere (a file of the tree, one of its own headings).
#   check_manual.sh install BUILD_DIR
#       `cmake --install` puts the binary and both pages where man finds
#       them: the German page for a German reader, the English one otherwise.
#
# Ends with 77 (skipped) when groff, man or python3 is missing.
set -euo pipefail
export LC_ALL=C.UTF-8 MANWIDTH=80
# Bold and italics as overstrikes (X^HX, _^HX) where the formatting is kept.
export GROFF_NO_SGR=1
unset MANPATH MANOPT MAN_KEEP_FORMATTING MANROFFOPT MANROFFSEQ GROFF_SGR
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null 2>&1 || { echo "skipped: $1 is not installed" >&2; exit 77; }; }

# The page as plain text, minus signs and hyphens as ASCII '-'.
plain() { groff -mandoc -Tutf8 -P-cbou "$1" 2>/dev/null | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g'; }

# The lines of one section: from its heading (at the left margin) to the next.
section() { awk -v h="$1" '/^[^ ]/ { on = ($0 == h); next } on'; }

# The exit codes of README's table: "| 161, 162 | ..." gives 161 and 162.
# The German README's section is "Exit-Status".
readme_codes() {
    section_start='^## (Exit codes|Exit-Status)$'
    awk -v s="$section_start" '$0 ~ s { on = 1; next } /^## / { on = 0 } on' "$1" |
        sed -n 's/^| *\([0-9][0-9, ]*\) *|.*/\1/p' | tr ',' '\n' | tr -d ' ' | grep . | sort -n
}

# The exit codes that the manual lists as items of its exit status section.
manual_codes() {
    sed -n 's/^ \{7\}\([0-9][0-9]*\(, [0-9][0-9]*\)*\)\( .*\)\{0,1\}$/\1/p' | tr ',' '\n' | tr -d ' ' | grep . | sort -n
}

# The values of the header's "inline constexpr ExitCode name = N;" lines.
header_codes() {
    sed -n 's/^inline constexpr ExitCode [A-Za-z0-9_]* *= *\([0-9][0-9]*\);.*/\1/p' "$1" | sort -n
}

# The codes of a page's exit status section, from its source: the tag
# lines after each .TP, ".B 5" or ".BR 161 \", \" 162".
page_codes() {
    awk '/^\.SH/ { on = ($0 ~ /^\.SH "?EXIT[- ]STATUS"?$/); next }
         on && tag { print; tag = 0; next }
         on && /^\.TP/ { tag = 1 }' "$1" |
        sed -n 's/^\.BR\{0,1\} *\([0-9][0-9]*\)\( *", *" *\([0-9][0-9]*\)\)\{0,1\} *$/\1 \3/p' |
        tr ' ' '\n' | grep . | sort -n
}

codes() {
    local header=$1 want have page
    shift
    want=$(header_codes "$header")
    [ -n "$want" ] || fail "no exit codes found in $header"
    for page in "$@"; do
        case $page in
            *.md) have=$(readme_codes "$page") ;;
            *) have=$(page_codes "$page") ;;
        esac
        [ "$have" = "$want" ] ||
            fail "$page lists the exit codes"$'\n'"$(tr '\n' ' ' <<<"$have")"$'\n'"but $header defines"$'\n'"$(tr '\n' ' ' <<<"$want")"
    done
    echo "ok: the exit codes of $header and $* agree"
}

# Where man breaks PAGE's lines, at 80 columns and at every fifth width from
# 60 to 130, where another line would end inside a command that happens to
# fit at 80. A word of the text is the same at any width, so one rendering
# without hyphenation serves for all.
line_breaks() {
    local page=$1 width shown unhyphenated
    shown=$(mktemp) unhyphenated=$(mktemp)
    MANWIDTH=80 MAN_KEEP_FORMATTING=1 MANROFFOPT=-rHY=0 man -l "$page" 2>/dev/null >"$unhyphenated"
    for width in 80 $(seq 60 5 130); do
        MANWIDTH=$width MAN_KEEP_FORMATTING=1 man -l "$page" 2>/dev/null >"$shown"
        if ! python3 "$here/line_breaks.py" "$shown" "$unhyphenated"; then
            rm -f "$shown" "$unhyphenated"
            fail "$page, as man shows it at $width columns, breaks lines where it must not (above)"
        fi
    done
    rm -f "$shown" "$unhyphenated"
}

render() {
    local page=$1 language=$2 readme=$3 text warnings
    need groff
    need man
    need python3
    [ -f "$page" ] || fail "$page does not exist"

    warnings=$(groff -ww -mandoc -Tutf8 -z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "groff warns about $page:"$'\n'"$warnings"
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $page:"$'\n'"$warnings"
    if command -v mandoc >/dev/null 2>&1; then
        warnings=$(mandoc -Tlint "$page" 2>&1 || true)
        [ -z "$warnings" ] || fail "mandoc -Tlint finds fault with $page:"$'\n'"$warnings"
    else
        echo "note: mandoc is not installed, its lint is left out"
    fi
    line_breaks "$page"

    text=$(plain "$page")
    local headings exit_heading
    # What a reader looks for first comes first: what it is, how to call
    # it, what it does, its options, examples; then files, environment and
    # exit status; the details of the terminal, the keys and the signals
    # last.
    if [ "$language" = de ]; then
        headings=(NAME "ÜBERSICHT" BESCHREIBUNG OPTIONEN BEISPIELE DATEIEN UMGEBUNG EXIT-STATUS
                  "TERMINAL, TASTEN UND SIGNALE" BIBLIOTHEKEN "BEWUSSTES VERHALTEN" "SIEHE AUCH")
        exit_heading=EXIT-STATUS
    else
        headings=(NAME SYNOPSIS DESCRIPTION OPTIONS EXAMPLES FILES ENVIRONMENT "EXIT STATUS"
                  "TERMINAL, KEYS AND SIGNALS" LIBRARIES "DELIBERATE BEHAVIOURS" "SEE ALSO")
        exit_heading="EXIT STATUS"
    fi
    for heading in "${headings[@]}"; do
        grep -qxF "$heading" <<<"$text" || fail "$page has no section $heading"
    done
    # The sections in this order, each once.
    local order
    order=$(grep -E '^[^ ]' <<<"$text" | sed '1d;$d')
    [ "$order" = "$(printf '%s\n' "${headings[@]}")" ] ||
        fail "$page has the sections in another order or extra ones:"$'\n'"$order"

    local flat
    flat=$(tr -s ' \n' '  ' <<<"$text")
    for phrase in "Heute" "Morgen" "In 2 Tagen" "In einer Woche" "zwrk1_2.dat" "--help" "--version" \
                  "NO_COLOR" "COLORTERM" "TERM" "Runtime error 100 at 0001:00D8." \
                  "Heute, am Montag, hat Jürgen Müller Geburtstag und wird 40 Jahre alt!" \
                  "(cd ~/Adressen && zwrk-birthdays)" "LC_CTYPE"; do
        grep -qF -- "$phrase" <<<"$flat" || fail "$page does not mention: $phrase"
    done
    # README's crontab lines, each as it stands there.
    local line
    while IFS= read -r line; do
        grep -qF -- "$(tr -s ' ' <<<"$line")" <<<"$flat" || fail "$page lacks the crontab line: $line"
    done < <(awk '/^```cron$/ { on = 1; next } /^```$/ { on = 0 } on' "$readme")
    # No raw roff or stray bytes leaked into the text.
    if grep -nE '\\|\[:|\xef\xbf\xbd' <<<"$text"; then fail "$page shows an escape that did not render"; fi

    local want have
    want=$(readme_codes "$readme")
    [ -n "$want" ] || fail "no exit codes found in $readme"
    have=$(section "$exit_heading" <<<"$text" | manual_codes)
    [ "$have" = "$want" ] ||
        fail "$page lists the exit codes"$'\n'"$(tr '\n' ' ' <<<"$have")"$'\n'"but README lists"$'\n'"$(tr '\n' ' ' <<<"$want")"
    echo "ok: $page"
}

# The options that lines of roff source name, one a line: "\-\-days" is
# --days, "\-C" is -C.
options_named() { sed 's/\\-/-/g' | grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z-]*' | sed 's/^[^-]*//'; }

# Each form of PAGE's synopsis (.SY ... .YS) as the options it names, in
# their order, one form a line.
synopsis_forms() {
    awk '/^\.SY/ { form = ""; on = 1; next } /^\.YS/ { print form; on = 0 } on { form = form " " $0 }' "$1" |
        while IFS= read -r form; do options_named <<<"$form" | tr '\n' ' '; echo; done
}

# The same for the usage lines of BINARY's --help: a form begins with the
# program's name, and a line indented further goes on with it.
usage_forms() {
    "$1" --help | sed -n '1,/^$/p' | sed 's/^Aufruf://' |
        awk '/^ *zwrk-birthdays / { if (form != "") print form; form = $0; next }
             /^ +[^ ]/ { form = form " " $0 }
             END { if (form != "") print form }' |
        while IFS= read -r form; do options_named <<<"$form" | tr '\n' ' '; echo; done
}

# And for README's: the lines of the first code block under its Options.
# The German README's section is "Alle Optionen"; an indented line goes on
# with the form above it.
readme_forms() {
    awk '/^##+ (Options|Alle Optionen)$/ { on = 1; next } on && /^```/ { if (inside) exit; inside = 1; next } inside' "$1" |
        awk '/^ / { form = form $0; next } { if (form != "") print form; form = $0 } END { if (form != "") print form }' |
        while IFS= read -r form; do options_named <<<"$form" | tr '\n' ' '; echo; done
}

# The forms of two descriptions, named WHAT and WHERE, side by side where
# they differ, one mode a line.
same_forms() {
    local what=$1 where=$2 want=$3 have=$4
    [ -n "$have" ] || fail "$where gives no usage forms"
    [ "$have" = "$want" ] && return 0
    fail "$where names other options than $what, form by form:"$'\n'"$(diff <(echo "$want") <(echo "$have") || true)"
}

# The arguments of the usage line FORM, each option with a value for its
# placeholder (-C VERZ, --days=N, --color[=WANN]); the folder of -C does not
# exist, so that a run that gets past the command line stops there.
form_arguments() {
    local token name value
    grep -oE -- '(^|[ [])-{1,2}[A-Za-z][A-Za-z-]*(\[?=[A-Z:]+\]?| [A-Z][A-Z:]*)?' <<<"$1" | sed 's/^[ []//' |
    while IFS= read -r token; do
        name=${token%%[ =[]*} value=${token#"$name"} value=${value//[][= ]/}
        case $value in
            '') echo "$name" ;;
            VERZ) printf '%s\n' "$name" /nonexistent/zwrk-birthdays-forms ;;
            N) echo "$name=7" ;;
            DATUM) echo "$name=2027-01-02" ;;
            HH:MM) echo "$name=09:00" ;;
            LISTE) echo "$name=0,1,7" ;;
            URL) echo "$name=https://dav.example.invalid/kalender/" ;;
            WANN) echo "$name=never" ;;
            *) fail "no sample value for $value in $0" ;;
        esac
    done
}

# The exit code of BINARY with ARGUMENTS..., in an empty folder.
exit_code() {
    local binary=$1 code=0 folder
    shift
    folder=$(mktemp -d)
    (cd "$folder" && timeout 30 "$binary" "$@" </dev/null >/dev/null 2>&1) || code=$?
    rmdir "$folder"
    echo "$code"
}

# Each usage line of BINARY's --help, with all its options, passes the
# command line; with an option of another line added it is a usage error.
usage_taken() {
    local binary form other arguments code refused=0
    binary=$(realpath "$1")
    local -a forms=() extra
    mapfile -t forms < <("$binary" --help | sed -n '1,/^$/p' | sed 's/^Aufruf://' |
        awk '/^ *zwrk-birthdays / { if (form != "") print form; form = $0; next }
             /^ +[^ ]/ { form = form " " $0 }
             END { if (form != "") print form }' | grep -v -- '--help')
    for form in "${forms[@]}"; do
        mapfile -t arguments < <(form_arguments "$form")
        code=$(exit_code "$binary" "${arguments[@]}")
        [ "$code" -ne 64 ] || fail "$binary refuses its own usage line: ${arguments[*]}"
        local -A tried=()
        for other in "${forms[@]}"; do
            while IFS= read -r token; do
                [[ -v tried[$token] ]] && continue
                tried[$token]=1
                grep -qxF -- "$token" < <(options_named <<<"$form") && continue
                mapfile -t extra < <(form_arguments "$(grep -oE -- "(^|[ [])$token([^] ]*| [A-Z][A-Z:]*)" <<<"$other" | head -n 1)")
                code=$(exit_code "$binary" "${arguments[@]}" "${extra[@]}")
                [ "$code" -eq 64 ] || fail "$binary takes ${extra[*]} beside ${arguments[*]} (exit code $code), which no usage line names"
                refused=$((refused + 1))
            done < <(options_named <<<"$other" | sort -u)
        done
    done
    echo "ok: $binary takes each of its ${#forms[@]} usage lines and refuses $refused options beside them"
}

# The options PAGE gives an entry in its options section: the tags of its .TP items.
option_entries() {
    awk '/^\.SH/ { on = ($0 ~ /^\.SH "?OPTION(EN|S)"?$/); next }
         on && tag { print; tag = 0; next }
         on && /^\.TP/ { tag = 1 }' "$1" | options_named | sort -u
}

# The options of BINARY's --help list, one a line: "  -C, --directory=VERZ
# ..." names -C and --directory.
help_options() {
    local have
    have=$("$1" --help | sed -n '/^Optionen:/,/^$/p' | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' | options_named | sort -u)
    [ -n "$have" ] || fail "$1 --help lists no options"
    echo "$have"
}

commandline() {
    local german=$1 english=$2 binary=$3 readme want have option synopsis
    shift 3
    synopsis=$(synopsis_forms "$german")
    [ -n "$synopsis" ] || fail "$german has no synopsis"
    same_forms "$german's synopsis" "$english's synopsis" "$synopsis" "$(synopsis_forms "$english")"
    same_forms "the synopsis" "$binary --help" "$synopsis" "$(usage_forms "$binary")"
    for readme in "$@"; do
        same_forms "the synopsis" "$readme" "$synopsis" "$(readme_forms "$readme")"
    done
    want=$(option_entries "$german")
    have=$(option_entries "$english")
    [ "$have" = "$want" ] ||
        fail "the pages describe other options:"$'\n'"$german: $(tr '\n' ' ' <<<"$want")"$'\n'"$english: $(tr '\n' ' ' <<<"$have")"
    for option in $(synopsis_forms "$german"); do
        grep -qxF -- "$option" <<<"$want" || fail "$option is in the synopsis but has no entry under the options"
    done
    have=$(help_options "$binary")
    for option in $have; do
        grep -qxF -- "$option" <<<"$want" || fail "$binary --help lists $option, which the manual pages do not describe"
    done
    usage_taken "$binary"
    echo "ok: $german, $english, --help and $* describe one command line ($(wc -l <<<"$synopsis") forms)"
}

# The lines of FILE's fenced blocks of one kind (```cron ... ```).
fenced() { awk -v k="$2" '$0 == "```" k { on = 1; next } /^```$/ { on = 0 } on' "$1"; }

readme_de() {
    local readme=$1 german=$2 binary=$3 root option target
    root=$(dirname "$readme")
    [ -f "$german" ] || fail "$german does not exist"

    # README opens with its two commands, and points the German reader to
    # the German README before its first section.
    [ "$(sed -n '3,5p' "$readme" | cut -c1-10)" = $'```sh\nmake demo \nmake test ' ] ||
        fail "$readme no longer opens with make demo and make test"
    awk '/^## / { exit } { print }' "$readme" | grep -qF "]($(basename "$german"))" ||
        fail "$readme does not link to $(basename "$german") before its first section"
    grep -qF "]($(basename "$readme"))" "$german" || fail "$german does not link back to $(basename "$readme")"

    # The same crontab, line for line: the one README gives and the manual
    # pages are checked against.
    [ -n "$(fenced "$readme" cron)" ] || fail "$readme has no crontab block"
    [ "$(fenced "$german" cron)" = "$(fenced "$readme" cron)" ] ||
        fail "$german's crontab differs from $readme's:"$'\n'"$(diff <(fenced "$readme" cron) <(fenced "$german" cron))"

    # README's pictures, and every link to the tree that leads somewhere.
    while IFS= read -r target; do
        grep -qF "]($target)" "$german" || fail "$german does not show $target, which $readme shows"
    done < <(grep -oE '!\[[^]]*\]\([^)]*\)' "$readme" | sed -E 's/.*\]\(//; s/\)$//')
    while IFS= read -r target; do
        [ -e "$root/${target%%#*}" ] || fail "$german links to $target, which does not exist"
    done < <(grep -oE '\]\([^)#][^)]*\)' "$german" | sed -E 's/^\]\(//; s/\)$//' | grep -vE '^[a-z]+:')
    # Its own anchors, as a Markdown renderer makes them from the headings:
    # lower case, punctuation but '-' left out, spaces as '-'.
    python3 - "$german" <<'PY' || fail "$german links to a heading it does not have (above)"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
text = re.sub(r"^```.*?^```$", "", text, flags=re.S | re.M)
slugs = {re.sub(r"[^\w\- ]", "", h.strip().lower()).replace(" ", "-")
         for h in re.findall(r"^#{1,6} (.*)$", text, flags=re.M)}
missing = sorted(set(re.findall(r"\]\(#([^)]*)\)", text)) - slugs)
for anchor in missing:
    print(f"no heading for #{anchor}")
sys.exit(1 if missing else 0)
PY

    # Every option of --help, named as it is typed.
    for option in $(help_options "$binary"); do
        grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" "$german" ||
            fail "$binary --help lists $option, which $german does not name"
    done
    echo "ok: $german for the users, beside $readme"
}

install_layout() {
    local build=$1 found
    need man
    prefix=$(mktemp -d)  # global: the trap runs after this function
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$build" --prefix "$prefix" >/dev/null
    [ -x "$prefix/bin/zwrk-birthdays" ] || fail "no bin/zwrk-birthdays after the install"
    for page in "$prefix/share/man/de/man1/zwrk-birthdays.1" "$prefix/share/man/man1/zwrk-birthdays.1"; do
        [ -f "$page" ] || fail "no ${page#"$prefix/"} after the install"
    done

    # Through MANPATH, not -M: only then does man look in the language folders.
    found=$(MANPATH="$prefix/share/man" man -L de -w zwrk-birthdays)
    [ "$found" = "$prefix/share/man/de/man1/zwrk-birthdays.1" ] || fail "man -L de finds $found"
    found=$(MANPATH="$prefix/share/man" LANGUAGE='' man -L C -w zwrk-birthdays)
    [ "$found" = "$prefix/share/man/man1/zwrk-birthdays.1" ] || fail "man -L C finds $found"
    MANPATH="$prefix/share/man" man -L de -P cat zwrk-birthdays 2>/dev/null | grep -q BESCHREIBUNG ||
        fail "the installed German page does not render"
    MANPATH="$prefix/share/man" man -L C -P cat zwrk-birthdays 2>/dev/null | grep -q DESCRIPTION ||
        fail "the installed English page does not render"
    echo "ok: install into $prefix"
}

case ${1:-} in
    render) [ $# -eq 4 ] || fail "usage: $0 render PAGE LANGUAGE README"; render "$2" "$3" "$4" ;;
    codes) [ $# -ge 3 ] || fail "usage: $0 codes HEADER README... PAGE..."; shift; codes "$@" ;;
    readme) [ $# -eq 4 ] || fail "usage: $0 readme README GERMAN BINARY"; readme_de "$2" "$3" "$4" ;;
    commandline) [ $# -ge 5 ] || fail "usage: $0 commandline GERMAN ENGLISH BINARY README..."; shift; commandline "$@" ;;
    install) [ $# -eq 2 ] || fail "usage: $0 install BUILD_DIR"; install_layout "$2" ;;
    *) fail "usage: $0 render PAGE LANGUAGE README | codes HEADER README... PAGE... | readme README GERMAN BINARY | commandline GERMAN ENGLISH BINARY README... | install BUILD_DIR" ;;
esac
