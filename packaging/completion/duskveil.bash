# bash completion for duskveil. Subcommands and options are read from the binary's own
# --help at each level, so the completion always matches the binary it completes.

# The indented entries under "HEADING:" of a help text on stdin, one per line.
_duskveil_section() {
    awk -v heading="$1:" '
        tolower($0) == tolower(heading) { inside = 1; next }
        inside && /^[^ ]/ { inside = 0 }
        inside && NF { print }'
}

_duskveil() {
    local program=$1 current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD-1]}
    local -a chain=() subcommands=()
    local help word i
    # Follow the subcommands typed so far; other words are options, their values or operands.
    help=$("$program" --help 2>/dev/null) || return
    # The top level's options (--root, --json) are taken before or after any subcommand.
    local shared
    shared=$(_duskveil_section Options <<<"$help")
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        mapfile -t subcommands < <(_duskveil_section Subcommands <<<"$help" | awk '{ print $1 }')
        local known
        for known in "${subcommands[@]}"; do
            if [[ $word == "$known" ]]; then
                chain+=("$word")
                help=$("$program" "${chain[@]}" --help 2>/dev/null) || return
                break
            fi
        done
    done

    # An option's value: folders for roots and output folders, else any file.
    local options
    options=$(_duskveil_section Options <<<"$help")
    if ((${#chain[@]})); then options+=$'\n'$shared; fi
    if [[ $previous == -* ]] &&
        awk -v option="$previous" '{ n = split($1, names, ","); for (j = 1; j <= n; j++)
            if (names[j] == option && $2 ~ /^[A-Z]/) found = 1 } END { exit !found }' <<<"$options"; then
        case $previous in
            --root | --out) mapfile -t COMPREPLY < <(compgen -d -- "$current") ;;
            *) mapfile -t COMPREPLY < <(compgen -f -- "$current") ;;
        esac
        return
    fi

    if [[ $current == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(awk '{ gsub(",", " ", $1); print $1 }' \
            <<<"$options")" -- "$current")
        return
    fi
    mapfile -t subcommands < <(_duskveil_section Subcommands <<<"$help" | awk '{ print $1 }')
    if ((${#subcommands[@]})); then
        mapfile -t COMPREPLY < <(compgen -W "${subcommands[*]}" -- "$current")
    else
        # Operands: packages and pictures are files.
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
}

complete -o filenames -F _duskveil duskveil
