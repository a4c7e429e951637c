#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shell completions as a shell loads and runs them:
#
#   check_completions.sh SHELL BINARY BUILD_DIR
#
# `cmake --install` puts them under a scratch prefix; SHELL (bash, zsh or
# fish) finds its own there, where it looks for completions (bash through
# bash-completion's loader, zsh through compinit in a terminal that zpty
# gives it, fish by itself), and completes lines as a Tab would:
# - every option that BINARY's --help lists is offered after '-', and each
#   offered one is an option BINARY takes;
# - an option held back once another is on the line is one that BINARY
#   refuses beside it (exit code 64), and nothing is offered after --help,
#   --version or --;
# - --color's values after '=' only, folders (never files) for -C, and no
#   file names for any other value.
# Ends with 77 (skipped) when SHELL, bash-completion or cmake is missing.
set -euo pipefail
export LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "skipped: $*" >&2; exit 77; }
[ $# -eq 3 ] || fail "usage: $0 bash|zsh|fish BINARY BUILD_DIR"
shell=$1 binary=$(realpath "$2") build=$3
command -v "$shell" >/dev/null 2>&1 || skip "$shell is not installed"
command -v cmake >/dev/null 2>&1 || skip "cmake is not installed"
bash_completion=/usr/share/bash-completion/bash_completion
[ "$shell" != bash ] || [ -f "$bash_completion" ] || skip "bash-completion is not installed"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# Nobody's own settings: an empty home, the installed program first on PATH
# (fish completes only commands it finds there).
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_DATA_DIRS=$prefix/share:/usr/share PATH=$prefix/bin:$PATH
unset BASH_COMPLETION_USER_DIR DBUS_SESSION_BUS_ADDRESS DISPLAY
mkdir -p "$HOME"
# The folder the lines are completed in: two folders and two files.
fixture=$work/ordner
mkdir -p "$fixture/Adressen/alt" "$fixture/Meine Adressen"
touch "$fixture/Adressen.txt" "$fixture/notizen.txt"
files_here=$'Adressen\nAdressen.txt\nMeine Adressen\nnotizen.txt'

# The installed completion of SHELL, where that shell looks.
case $shell in
    bash) installed=$prefix/share/bash-completion/completions/zwrk-birthdays ;;
    zsh) installed=$(ls "$prefix"/share/zsh/{site-functions,vendor-completions}/_zwrk-birthdays 2>/dev/null | head -n 1 || true) ;;
    fish) installed=$prefix/share/fish/vendor_completions.d/zwrk-birthdays.fish ;;
    *) fail "no such shell here: $shell" ;;
esac
[ -n "$installed" ] && [ -f "$installed" ] || fail "cmake --install put no $shell completion where $shell looks"

# complete LINE...: each line completed as at its end, as "== LINE" and the
# candidates, one a line, in each shell's own words.
bash_complete() {
    timeout 120 bash --norc --noprofile -s "$bash_completion" "$@" <<'EOF'
source "$1"
shift
load=__load_completion
declare -F "$load" >/dev/null || load=_comp_load  # its name from bash-completion 2.12 on
"$load" zwrk-birthdays || { echo "bash-completion does not load a completion for zwrk-birthdays" >&2; exit 1; }
function=$(complete -p zwrk-birthdays | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "no completion function for zwrk-birthdays" >&2; exit 1; }
compopt() { :; }  # the options of a completion in progress; there is none here
# The words as bash makes them for a completion: split at blanks and at
# COMP_WORDBREAKS' = and :, each run of those a word of its own; a
# backslash keeps the next character in its word.
words_of() {
    local line=$1 word= character breaks=false i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        character=${line:i:1}
        if [[ $character == '\' ]]; then
            $breaks && { COMP_WORDS+=("$word"); word=; breaks=false; }
            word+=${line:i:2}
            i=$((i + 1))
        elif [[ $character == ' ' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word= breaks=false
        elif [[ $character == [=:] ]]; then
            $breaks || { [[ -n $word ]] && COMP_WORDS+=("$word"); word=; }
            word+=$character breaks=true
        else
            $breaks && { COMP_WORDS+=("$word"); word=; breaks=false; }
            word+=$character
        fi
    done
    COMP_WORDS+=("$word")
}
for line in "$@"; do
    words_of "$line"
    COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
    "$function" zwrk-birthdays "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "== $line"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}"
done
EOF
}
# zsh completes only in its line editor, so an interactive zsh runs in a
# terminal of zpty's; compadd, wrapped, writes down every candidate added.
zsh_complete() {
    timeout 120 zsh -f -s "$(dirname "$installed")" "$work/zsh.out" "$@" <<'EOF'
zmodload zsh/zpty
folder=$1 out=$2
shift 2
zpty -b shell zsh -f -i
zpty -w shell "PS1='zpty> '; fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell 'unsetopt AUTO_LIST AUTO_MENU LIST_BEEP BEEP'
# The line is cleared with ESC k, not Ctrl-U: typed before the line editor
# has taken the terminal, Ctrl-U is the terminal's own kill character, and
# the terminal would throw the line and its Tab away before zsh saw them.
zpty -w shell "bindkey '^[k' kill-whole-line"
zpty -w shell 'compadd() {
    local -a found given
    zparseopts -E -a given O: A: D:
    if (( $#given == 0 )); then
        builtin compadd -A found "$@"
        (( $#found )) && print -rl -- "${(@Q)found}" >>'${(q)out}'
    fi
    builtin compadd "$@"
}'
# Each step waits for the output of the command after it and for the
# prompt that follows it, so that no key is typed ahead of the line editor.
integer n=0
zpty -w shell "print ready-\$(( $n ))"
zpty -r shell answer "*ready-$n"$'\r\n'"*zpty> *" || exit 1
for line in "$@"; do
    n+=1
    zpty -w shell "print -r -- ${(q)${:-== $line}} >>${(q)out}; print ready-\$(( $n ))"
    zpty -r shell answer "*ready-$n"$'\r\n'"*zpty> *" || exit 1
    # The line, a Tab, and ESC k to clear it again.
    zpty -w -n shell "$line"$'\t\ek'
    zpty -w shell "print completed-\$(( $n ))"
    zpty -r shell answer "*completed-$n"$'\r\n'"*zpty> *" || exit 1
done
zpty -d shell
EOF
    cat "$work/zsh.out"
    rm -f "$work/zsh.out"
}
fish_complete() {
    timeout 120 fish -c 'for line in $argv; echo "== $line"; complete -C $line; end' "$@"
}
complete_lines() { (cd "$fixture" && "${shell}_complete" "$@") || fail "$shell did not complete: $*"; }

# The candidates of the lines in plain words: the value alone (fish names
# the option in front of a value after '='), a folder by its last name,
# without '/', an option without the '=' of its value; sorted, once each.
declare -A offered=()
complete_into_offered() {
    local output line="" candidate token
    output=$(complete_lines "$@")
    while IFS= read -r candidate; do
        if [[ $candidate == "== "* ]]; then
            line=${candidate#== }
            offered[$line]=""
            continue
        fi
        [ -n "$line" ] || continue
        token=${line##* }
        candidate=${candidate%%$'\t'*}
        [[ $token == *=* ]] && candidate=${candidate#"${token%%=*}="}
        candidate=${candidate%/}
        candidate=${candidate##*/}
        candidate=${candidate%=}
        offered[$line]+=$candidate$'\n'
    done <<<"$output"
    for line in "$@"; do
        [[ -v offered[$line] ]] || fail "$shell gave no answer for: $line"
        offered[$line]=$(sort -u <<<"${offered[$line]}" | grep . || true)
    done
}

# The options of --help: "  -C, --directory=VERZ    ..." is the option
# -C or --directory with the value VERZ; "--color[=WANN]" one with an
# optional value.
declare -a option_names=() option_values=() option_optional=()
while IFS= read -r entry; do
    entry=${entry#"${entry%%[! ]*}"}
    entry=${entry%%  *}
    names="" value="" optional=false
    for form in ${entry//,/ }; do
        case $form in
            *"[="*) value=${form#*\[=}; value=${value%]}; optional=true; form=${form%%\[*} ;;
            *=*) value=${form#*=}; form=${form%%=*} ;;
        esac
        names+="$form "
    done
    option_names+=("${names% }") option_values+=("$value") option_optional+=("$optional")
done < <("$binary" --help | grep -E '^ {1,8}-')
[ ${#option_names[@]} -gt 0 ] || fail "$binary --help lists no options"

# A value for each kind of value that --help names; an option with a new
# kind needs one here.
declare -A sample=([VERZ]=. [N]=7 [DATUM]=2026-06-15 [HH:MM]=09:00 [LISTE]=0,1,7 [URL]=http://127.0.0.1:9/kalender/ [WANN]=never)
for value in "${option_values[@]}"; do
    [ -z "$value" ] || [[ -v sample[$value] ]] || fail "no sample value for $value: add one to sample in $0"
done
# given I: the arguments of option I as a line gives it (its first name,
# the value as the next argument); beside I: as a second option to the
# binary (an optional value after '=').
given() {
    local names=(${option_names[$1]}) value=${option_values[$1]}
    [ -z "$value" ] && { echo "${names[0]}"; return; }
    if ${option_optional[$1]}; then echo "${names[-1]}"; else echo "${names[0]} ${sample[$value]}"; fi
}
beside() {
    local names=(${option_names[$1]}) value=${option_values[$1]}
    [ -z "$value" ] && { echo "${names[0]}"; return; }
    if ${option_optional[$1]}; then echo "${names[-1]}=${sample[$value]}"; else echo "${names[0]} ${sample[$value]}"; fi
}
# run_binary ARGUMENTS...: its exit code, in the fixture folder.
run_binary() {
    local code=0
    (cd "$fixture" && timeout 30 "$binary" "$@" </dev/null >/dev/null 2>&1) || code=$?
    echo "$code"
}

lines=("zwrk-birthdays " "zwrk-birthdays -" "zwrk-birthdays --")
for i in "${!option_names[@]}"; do lines+=("zwrk-birthdays $(given "$i") -"); done
value_lines=()
for i in "${!option_names[@]}"; do
    [ -n "${option_values[$i]}" ] && ! ${option_optional[$i]} && [ "${option_values[$i]}" != VERZ ] || continue
    for name in ${option_names[$i]}; do
        value_lines+=("zwrk-birthdays $name ")
        [[ $name == --* ]] && value_lines+=("zwrk-birthdays $name=")
    done
done
# LINE | what is offered, exactly (\n between candidates)
cases=(
    'zwrk-birthdays --color= | always\nauto\nnever'
    'zwrk-birthdays --colour=al | always'
    'zwrk-birthdays --color a | '
    'zwrk-birthdays -C  | Adressen\nMeine Adressen'
    'zwrk-birthdays --directory= | Adressen\nMeine Adressen'
    'zwrk-birthdays --directory=Me | Meine Adressen'
    'zwrk-birthdays -qC Adr | Adressen'
    'zwrk-birthdays -C Adressen/ | alt'
    'zwrk-birthdays -C Mei | Meine Adressen'
    'zwrk-birthdays --date 2026-06-15 --da | --days'
    'zwrk-birthdays --caldav http://127.0.0.1:9/kalender/ --i | --insecure-http'
    'zwrk-birthdays --help -C  | '
    'zwrk-birthdays --version -- | '
    'zwrk-birthdays -- - | '
)
case_lines=()
for entry in "${cases[@]}"; do case_lines+=("${entry% | *}"); done
complete_into_offered "${lines[@]}" "${value_lines[@]}" "${case_lines[@]}"

# Every option of --help after '-', long ones after '--'; and nothing that
# the binary does not take.
for i in "${!option_names[@]}"; do
    for name in ${option_names[$i]}; do
        grep -qxF -- "$name" <<<"${offered[zwrk-birthdays -]}" || fail "$shell does not offer $name after '-'"
        [[ $name != --* ]] || grep -qxF -- "$name" <<<"${offered[zwrk-birthdays --]}" || fail "$shell does not offer $name after '--'"
    done
done
if grep -vE '^--' <<<"${offered[zwrk-birthdays --]}"; then fail "$shell offers short options after '--'"; fi
while IFS= read -r name; do
    # The option, a value if it takes one, then --version: 0 for an option
    # the binary knows.
    code=$(run_binary "$name" $(for i in "${!option_names[@]}"; do
        [[ " ${option_names[$i]} " == *" $name "* ]] && ! ${option_optional[$i]} && [ -n "${option_values[$i]}" ] && echo "${sample[${option_values[$i]}]}"
    done) --version)
    [ "$code" -eq 0 ] || fail "$shell offers $name, which $binary does not take (exit code $code)"
done <<<"${offered[zwrk-birthdays -]}"
# The program takes no other arguments, so an empty word is an option as
# well: offered as after '-', except by fish, which offers options after
# '-' only.
want=${offered[zwrk-birthdays -]}
[ "$shell" != fish ] || want=""
[ "${offered[zwrk-birthdays ]}" = "$want" ] || fail "$shell offers for an empty word:"$'\n'"${offered[zwrk-birthdays ]:-(nothing)}"
echo "ok: $shell offers the ${#option_names[@]} options of --help, and only options the binary takes"

# After each option: what is held back is refused beside it; after --help
# and --version nothing.
held_back=0
for i in "${!option_names[@]}"; do
    line="zwrk-birthdays $(given "$i") -"
    case " ${option_names[$i]} " in
        *" --help "* | *" --version "*)
            [ -z "${offered[$line]}" ] || fail "$shell offers after $(given "$i"):"$'\n'"${offered[$line]}"
            continue ;;
    esac
    for j in "${!option_names[@]}"; do
        [ "$i" -ne "$j" ] || continue
        offer=false
        for name in ${option_names[$j]}; do grep -qxF -- "$name" <<<"${offered[$line]}" && offer=true; done
        $offer && continue
        # shellcheck disable=SC2046
        code=$(run_binary $(given "$i") $(beside "$j"))
        [ "$code" -eq 64 ] ||
            fail "$shell holds back ${option_names[$j]} after $(given "$i"), but the binary takes them together (exit code $code)"
        held_back=$((held_back + 1))
    done
done
echo "ok: $shell holds back $held_back options beside others, each refused by the binary; nothing after --help and --version"

for line in "${value_lines[@]}"; do
    common=$(comm -12 <(sort <<<"$files_here") <(sort <<<"${offered[$line]}"))
    [ -z "$common" ] || fail "$shell offers file names for the value of '$line': $common"
done
for entry in "${cases[@]}"; do
    line=${entry% | *}
    want=$(printf '%b' "${entry##* | }")
    [ "${offered[$line]}" = "$want" ] ||
        fail "$shell offers for '$line':"$'\n'"${offered[$line]:-(nothing)}"$'\n'"instead of:"$'\n'"${want:-(nothing)}"
done
echo "ok: $shell completes values: --color's after '=', folders for -C, nothing for the others (${#value_lines[@]} lines)"
