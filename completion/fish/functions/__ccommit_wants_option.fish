# True when the cursor is among the options of ccommit, run as "ccommit",
# "git-ccommit" or "git ... ccommit": ccommit reads options only up to the
# first argument that is not one. Used by ccommit's fish completions.
function __ccommit_wants_option
    set -l words (commandline -opc)
    set -l first 1
    if test (string replace -r '.*/' '' -- $words[1]) = git
        set first (contains -i -- ccommit $words)
        or return 1
    end
    for word in $words[(math $first + 1)..-1]
        string match -qr -- '^-.' $word
        and test $word != --
        or return 1
    end
end
