# bash completion for duskveil. The binary itself says what fits the word being completed
# (`duskveil __complete WORD...`): subcommands, options not given yet, fixed values, help
# topics, and from the device of --root or $DUSKVEIL_ROOT its apps' bundle identifiers, its
# settings keys and labels and its preference domains; "<files>" or "<directories>" when a path
# fits, which bash completes itself.

_duskveil() {
    local program=$1 current=${COMP_WORDS[COMP_CWORD]} line word
    COMPREPLY=()
    while IFS= read -r line; do
        word=${line%%$'\t'*}
        case $word in
            "<files>") mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$current") ;;
            "<directories>") mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -d -- "$current") ;;
            *) [[ $word == "$current"* ]] && COMPREPLY+=("$word") ;;
        esac
    done < <("$program" __complete "${COMP_WORDS[@]:1:COMP_CWORD}" 2>/dev/null)
}

# -o filenames: bash quotes what it inserts (a label with spaces, a file name) and marks folders.
complete -o filenames -F _duskveil duskveil
