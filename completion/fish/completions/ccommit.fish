# fish completion for ccommit and git-ccommit, installed in
# fish/vendor_completions.d as ccommit.fish and, as a link, git-ccommit.fish
# (fish loads the file named after the command). "git ccommit" is completed
# by vendor_conf.d/ccommit.fish.

for command in ccommit git-ccommit
    # ccommit reads no file names.
    complete -c $command -f
    complete -c $command -n __ccommit_wants_option -o amend -d 覆盖上次提交信息
    complete -c $command -n __ccommit_wants_option -o S -d 对commit进行签名
    complete -c $command -n __ccommit_wants_option -o author -d 关于本软件开发者
    complete -c $command -n __ccommit_wants_option -o h -d 显示用法
    complete -c $command -n __ccommit_wants_option -o help -d 显示用法
end
