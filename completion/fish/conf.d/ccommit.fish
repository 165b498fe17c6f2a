# Completes "git ccommit", from fish/vendor_conf.d. fish loads the
# completions of "git" from git's own file only, and not every fish version
# hands a git-* subcommand to that command's completions, so ccommit's
# options for git are declared here, at start-up; the condition
# (fish/vendor_functions.d/__ccommit_wants_option.fish) is loaded when first
# needed.
complete -c git -n __ccommit_wants_option -o amend -d 覆盖上次提交信息
complete -c git -n __ccommit_wants_option -o S -d 对commit进行签名
complete -c git -n __ccommit_wants_option -o author -d 关于本软件开发者
complete -c git -n __ccommit_wants_option -o h -d 显示用法
complete -c git -n __ccommit_wants_option -o help -d 显示用法
