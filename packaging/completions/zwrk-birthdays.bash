# SPDX-License-Identifier: MIT
# Completion of zwrk-birthdays' options for bash. bash-completion loads it
# from its completions folder on the first Tab after the command's name.

# The options, one a line: NAMES | VALUE | NOT WITH
#   VALUE     -      none
#             dir    a folder
#             text   a value with nothing to offer (and no file names)
#             {a b}  one of these words
#             [a b]  one of these words, only after '=' (an optional value
#                    is never the next argument: "--color never" is an error)
#   NOT WITH  the options beside which it is not offered, itself where it
#             is taken once (by their long names); * when nothing is offered
#             after it at all
_zwrk_birthdays_options=(
    '-C --directory   | dir                 |'
    '--days           | text                | --days --ics --caldav --alarm-time --alarm-days --insecure-http --quiet --force-delete'
    '--date           | text                | --date'
    '--ics            | -                   | --ics --days --notify --json --caldav --insecure-http --quiet --color --force-delete'
    '--notify         | -                   | --notify --ics --json --caldav --alarm-time --alarm-days --insecure-http --quiet --color --force-delete'
    '--json           | -                   | --json --ics --notify --caldav --alarm-time --alarm-days --insecure-http --quiet --color --force-delete'
    '--caldav         | text                | --caldav --days --ics --notify --json --color'
    '--alarm-time     | text                | --alarm-time --days --notify --json --color'
    '--alarm-days     | text                | --alarm-days --days --notify --json --color'
    '--insecure-http  | -                   | --insecure-http --days --ics --notify --json --color'
    '--force-delete   | -                   | --force-delete --days --ics --notify --json --color'
    '-q --quiet       | -                   | --quiet --days --ics --notify --json --color'
    '--color --colour | [auto always never] | --color --ics --notify --json --caldav --alarm-time --alarm-days --insecure-http --quiet --force-delete'
    '-h --help        | -                   | *'
    '--version        | -                   | *'
)

# The table by rows, and the row of each name.
_zwrk_birthdays_names=() _zwrk_birthdays_value=() _zwrk_birthdays_notwith=()
declare -gA _zwrk_birthdays_row=()
_zwrk_birthdays_read_table() {
    local line names value notwith name row=0
    for line in "${_zwrk_birthdays_options[@]}"; do
        IFS='|' read -r names value notwith <<<"$line"
        read -r names <<<"$names"
        read -r value <<<"$value"
        read -r notwith <<<"$notwith"
        _zwrk_birthdays_names[row]=$names
        _zwrk_birthdays_value[row]=$value
        _zwrk_birthdays_notwith[row]=$notwith
        for name in $names; do _zwrk_birthdays_row[$name]=$row; done
        row=$((row + 1))
    done
}
_zwrk_birthdays_read_table
unset -f _zwrk_birthdays_read_table

# Whether the option of ROW takes the next argument as its value when
# none is attached.
_zwrk_birthdays_takes_next() {
    case ${_zwrk_birthdays_value[$1]} in
        - | \[*) return 1 ;;
        *) return 0 ;;
    esac
}

# The value of the option of ROW, for the word in cur; PREFIX goes in front
# of each (a short option's value in its own word: -CDIR).
_zwrk_birthdays_complete_value() {
    local row=$1 prefix=${2-} value=${_zwrk_birthdays_value[$1]}
    case $value in
        dir) _filedir -d ;;
        \{*\} | \[*\]) COMPREPLY=($(compgen -W "${value:1:${#value}-2}" -- "$cur")) ;;
        *) COMPREPLY=() ;;
    esac
    [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
}

_zwrk_birthdays() {
    local cur prev words cword split
    _init_completion -s || return

    # The options on the line before this word, by their rows; a value that
    # follows its option is skipped.
    local -A given=()
    local i j word row wants=
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ -n $wants ]]; then
            wants=
            continue
        fi
        case $word in
            --) return 0 ;;  # the options have ended, and no argument is taken
            --?*)
                row=${_zwrk_birthdays_row[${word%%=*}]-}
                [[ -n $row ]] || continue
                given[$row]=1
                [[ $word != *=* ]] && _zwrk_birthdays_takes_next "$row" && wants=$row
                ;;
            -?*)  # short options, grouped: -qC DIR, -qCDIR
                for ((j = 1; j < ${#word}; j++)); do
                    row=${_zwrk_birthdays_row[-${word:j:1}]-}
                    [[ -n $row ]] || continue
                    given[$row]=1
                    if _zwrk_birthdays_takes_next "$row"; then
                        ((j + 1 == ${#word})) && wants=$row
                        break
                    fi
                done
                ;;
        esac
    done
    for row in "${!given[@]}"; do
        [[ ${_zwrk_birthdays_notwith[row]} == '*' ]] && return 0
    done

    # This word is a value: the next argument, or after '='.
    if [[ -n $wants ]]; then
        _zwrk_birthdays_complete_value "$wants"
        return 0
    fi
    if [[ $split == true ]]; then
        row=${_zwrk_birthdays_row[$prev]-}
        [[ -n $row && ${_zwrk_birthdays_value[row]} != - ]] && _zwrk_birthdays_complete_value "$row"
        return 0
    fi
    # A short option's value in the same word: -CAdr.
    if [[ $cur == -[!-]* ]]; then
        for ((j = 1; j < ${#cur} - 1; j++)); do
            row=${_zwrk_birthdays_row[-${cur:j:1}]-}
            if [[ -n $row ]] && _zwrk_birthdays_takes_next "$row"; then
                local prefix=${cur:0:j+1}
                cur=${cur:j+1}
                _zwrk_birthdays_complete_value "$row" "$prefix"
                return 0
            fi
        done
    fi
    # The program takes no other arguments: an empty word is an option too.
    [[ -z $cur || $cur == -* ]] || return 0

    local -a offered=() notwith names
    local name taken
    for row in "${!_zwrk_birthdays_names[@]}"; do
        taken=
        read -ra notwith <<<"${_zwrk_birthdays_notwith[row]}"
        for name in "${notwith[@]}"; do
            [[ -n ${given[${_zwrk_birthdays_row[$name]-none}]-} ]] && taken=1
        done
        [[ -n $taken ]] && continue
        read -ra names <<<"${_zwrk_birthdays_names[row]}"
        for name in "${names[@]}"; do
            if [[ $name == --* && ${_zwrk_birthdays_value[row]} != - ]]; then
                offered+=("$name=")
            else
                offered+=("$name")
            fi
        done
    done
    COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
    return 0
} &&
    complete -F _zwrk_birthdays zwrk-birthdays
