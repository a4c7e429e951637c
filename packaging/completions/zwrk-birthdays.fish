# SPDX-License-Identifier: MIT
# Completion of zwrk-birthdays' options for fish, which loads it on the
# first Tab after the command's name.

# The options, one a line: NAMES | VALUE | NOT WITH | what it does
#   VALUE     -      none
#             dir    a folder
#             text   a value with nothing to offer (and no file names)
#             {a b}  one of these words
#             [a b]  one of these words, only after '=' (an optional value
#                    is never the next argument: "--color never" is an error)
#   NOT WITH  the options beside which it is not offered, itself where it
#             is taken once (by their long names); * when nothing is offered
#             after it at all
set -g __zwrk_birthdays_options \
    '-C --directory   | dir                 |                                                                                                         | die Datenbankdatei im Verzeichnis VERZ lesen' \
    '--days           | text                | --days --ics --caldav --alarm-time --alarm-days --insecure-http --quiet --force-delete                  | alle Geburtstage von heute bis in N Tagen zeigen' \
    '--date           | text                | --date                                                                                                  | so tun, als wäre heute DATUM' \
    '--ics            | -                   | --ics --days --notify --json --caldav --insecure-http --quiet --color --force-delete                    | alle Geburtstage mit Erinnerung als iCalendar-Datei auf die Standardausgabe schreiben' \
    '--notify         | -                   | --notify --ics --json --caldav --alarm-time --alarm-days --insecure-http --quiet --color --force-delete | die fälligen Geburtstage als Desktop-Benachrichtigung senden' \
    '--json           | -                   | --json --ics --notify --caldav --alarm-time --alarm-days --insecure-http --quiet --color --force-delete | die fälligen Geburtstage als JSON-Liste auf die Standardausgabe schreiben' \
    '--caldav         | text                | --caldav --days --ics --notify --json --color                                                           | alle Geburtstage mit Erinnerung mit dem CalDAV-Kalender unter URL abgleichen' \
    '--alarm-time     | text                | --alarm-time --days --notify --json --color                                                             | die Erinnerungen von --ics und --caldav um HH:MM auslösen' \
    '--alarm-days     | text                | --alarm-days --days --notify --json --color                                                             | die Erinnerungen so viele Tage vorher auslösen, wie LISTE nennt' \
    '--insecure-http  | -                   | --insecure-http --days --ics --notify --json --color                                                    | --caldav auch über unverschlüsseltes HTTP zu einem anderen Rechner erlauben' \
    '--force-delete   | -                   | --force-delete --days --ics --notify --json --color                                                     | mit --caldav auch abgleichen, wenn niemand eine Erinnerung hat, die Datenbank mitten in einem Eintrag endet oder mehr als die Hälfte der Geburtstage im Kalender entfernt würde' \
    '-q --quiet       | -                   | --quiet --days --ics --notify --json --color                                                            | mit --caldav nur Fehler melden' \
    '--color --colour | [auto always never] | --color --ics --notify --json --caldav --alarm-time --alarm-days --insecure-http --quiet --force-delete | Farben zeigen: auto, always oder never' \
    '-h --help        | -                   | *                                                                                                       | diese Hilfe zeigen und beenden' \
    '--version        | -                   | *                                                                                                       | die Versionsangabe zeigen und beenden'

# The table by rows: each row's value and NOT WITH, and each name with its
# row. (Builtins only from here on: a Tab runs this for every option.)
set -g __zwrk_birthdays_value
set -g __zwrk_birthdays_notwith
set -g __zwrk_birthdays_name_list
set -g __zwrk_birthdays_name_row
set -l row 0
for line in $__zwrk_birthdays_options
    set row (math $row + 1)
    set -l field (string split '|' -- $line | string trim)
    set -a __zwrk_birthdays_value $field[2]
    set -a __zwrk_birthdays_notwith $field[3]
    for name in (string split -n ' ' -- $field[1])
        set -a __zwrk_birthdays_name_list $name
        set -a __zwrk_birthdays_name_row $row
    end
end

# The row of the option NAME (-C, --days), or nothing.
function __zwrk_birthdays_row --argument-names name
    set -l i (contains -i -- $name $__zwrk_birthdays_name_list); and echo $__zwrk_birthdays_name_row[$i]
end

# Whether the option of ROW takes the next argument as its value when none
# is attached.
function __zwrk_birthdays_takes_next --argument-names row
    not string match -q -r -- '^(-|\[.*)$' $__zwrk_birthdays_value[$row]
end

# The rows of the options on the line before the word being completed, a
# value that follows its option skipped; * once "--" has ended the options.
function __zwrk_birthdays_given
    set -l tokens (commandline -opc)
    set -e tokens[1]
    set -l wants 0
    for word in $tokens
        if test $wants = 1
            set wants 0
            continue
        end
        switch $word
            case --
                echo '*'
                return
            case '--?*'
                set -l row (__zwrk_birthdays_row (string split -m 1 = -- $word)[1])
                test -n "$row"; or continue
                echo $row
                if not string match -q -- '*=*' $word; and __zwrk_birthdays_takes_next $row
                    set wants 1
                end
            case '-?*'  # short options, grouped: -qC DIR, -qCDIR
                set -l letters (string split '' -- (string sub -s 2 -- $word))
                set -l j 0
                for letter in $letters
                    set j (math $j + 1)
                    set -l row (__zwrk_birthdays_row -$letter)
                    test -n "$row"; or continue
                    echo $row
                    if __zwrk_birthdays_takes_next $row
                        test $j = (count $letters); and set wants 1
                        break
                    end
                end
        end
    end
end

# Whether the option NAME is offered: not after "--", nor after an option
# after which nothing is, nor beside one of its NOT WITH.
function __zwrk_birthdays_offers --argument-names name
    set -l given (__zwrk_birthdays_given)
    contains -- '*' $given; and return 1
    for row in $given
        test "$__zwrk_birthdays_notwith[$row]" = '*'; and return 1
    end
    set -l notwith $__zwrk_birthdays_notwith[(__zwrk_birthdays_row $name)]
    test "$notwith" = '*'; and return 0
    for other in (string split -n ' ' -- $notwith)
        set -l row (__zwrk_birthdays_row $other)
        test -n "$row"; and contains -- $row $given; and return 1
    end
    return 0
end

# The folders for the word being completed, without the option in front
# of them (--directory=DIR, -CDIR).
function __zwrk_birthdays_directories --argument-names short
    __fish_complete_directories (string replace -r -- "^(--[^=]*=|-[^-]*?$short)" '' (commandline -ct))
end

# The program takes no file names: neither as arguments nor as a value.
complete -c zwrk-birthdays -f
set row 0
for line in $__zwrk_birthdays_options
    set row (math $row + 1)
    set -l field (string split '|' -- $line | string trim)
    set -l names (string split -n ' ' -- $field[1])
    set -l description $field[4]
    set -l value $field[2]
    set -l flags
    set -l short
    for name in $names
        if string match -q -- '--*' $name
            set -a flags -l (string sub -s 3 -- $name)
        else
            set short (string sub -s 2 -- $name)
            set -a flags -s $short
        end
    end
    switch $value
        case -
        case dir
            set -a flags -x -a "(__zwrk_birthdays_directories $short)"
        case '{*}'
            set -a flags -x -a (string sub -s 2 -e -1 -- $value)
        case '[*]'
            set -a flags -a (string sub -s 2 -e -1 -- $value)
        case '*'
            set -a flags -x
    end
    complete -c zwrk-birthdays $flags -n "__zwrk_birthdays_offers $names[1]" -d $description
end
