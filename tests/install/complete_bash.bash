# Prints, one a line, the completions that bash offers for the command line
# LINE with the cursor at its end, as bash-completion (whose main script is
# BASH_COMPLETION) loads completions on demand: from XDG_DATA_DIRS, for
# "git ..." through git's own completion. Status 77 when no completion is
# found for the command.
# Usage: bash --norc --noprofile complete_bash.bash BASH_COMPLETION LINE
# shellcheck disable=SC1090  # the script is given on the command line
set -u
. "$1" || exit 2
line=$2

COMP_LINE=$line
COMP_POINT=${#line}
read -ra COMP_WORDS <<<"$line"
[[ $line == *[[:blank:]] ]] && COMP_WORDS+=('')
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
command=${COMP_WORDS[0]}

_completion_loader "$command" >/dev/null 2>&1
registered=$(complete -p "$command" 2>/dev/null) || exit 77
[[ $registered == *' -F '* ]] || exit 77
function=${registered#* -F }
function=${function%% *}
COMPREPLY=()
"$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}"
