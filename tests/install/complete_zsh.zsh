# Prints, one a line, the completions that zsh offers for the command line
# LINE with the cursor at its end, with DIR at the front of fpath. An
# interactive zsh runs in a pseudo-terminal (zpty), starts the completion
# system (keeping its dump in the file DUMP, which later runs reuse), and
# takes LINE followed by a key bound to complete-word; every match that a
# completion function adds is also written to a file. Status 77 when zsh
# lacks the zpty module.
# Usage: zsh -f complete_zsh.zsh DIR DUMP LINE
zmodload zsh/zpty zsh/zselect zsh/datetime 2>/dev/null || exit 77
dir=$1 dump=$2 line=$3
matches=$(mktemp) || exit 2
trap 'zpty -d shell 2>/dev/null; rm -f $matches' EXIT

# Waits until the shell has written $1, for 30 seconds at most.
wait_for() {
  local seen= chunk
  local -F deadline=$(( EPOCHREALTIME + 30 ))
  while [[ $seen != *"$1"* ]]; do
    if (( EPOCHREALTIME > deadline )); then
      print -u2 -r -- "no \"$1\" from zsh in 30 seconds; it wrote: ${(q+)seen}"
      exit 1
    fi
    if zpty -r -t shell chunk; then seen+=$chunk; else zselect -t 5; fi
  done
}

zpty shell zsh -f -i || exit 2
zpty -w shell "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)dump}"
# compadd with -O, -A or -D only collects candidates; any other call adds
# matches, which are also written to the file.
zpty -w shell "compadd() {
  if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi
  local -a added
  builtin compadd -A added \"\$@\"
  (( \$#added )) && print -rl -- \"\$added[@]\" >>${(q)matches}
  builtin compadd \"\$@\"
}"
# The quotes keep the echo of the typed command from matching.
zpty -w shell "bindkey '^T' complete-word; print -r -- 'READY''1'"
wait_for READY1
zpty -n -w shell "$line"$'\C-t'
zpty -n -w shell $'\C-u'"print -r -- 'DONE''1'"$'\n'
wait_for DONE1
cat $matches
