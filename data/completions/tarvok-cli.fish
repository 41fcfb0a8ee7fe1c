# fish completion for tarvok-cli: subcommands, then each one's options (as tarvok-cli --help
# lists them, less those it refuses) and files: anything for encrypt, .tvk archives otherwise.

# Archives and folders only (fish's own helper lists every other file after them).
function __tarvok_cli_archives
    __fish_complete_suffix .tvk | string match -r -- '^.*(?:\.tvk|/)$'
end

# Folders for --dest, also in its --dest=DIR form.
function __tarvok_cli_folders
    __fish_complete_directories (commandline -ct | string replace -r -- '^--dest=' '') Folder
end

set -l commands encrypt decrypt upgrade verify inspect passphrase keyfile
set -l no_command "not __fish_seen_subcommand_from $commands"
# The runs that write outputs, and every run over files (verify writes nothing).
set -l runs "__fish_seen_subcommand_from encrypt decrypt upgrade"
set -l any_run "__fish_seen_subcommand_from encrypt decrypt upgrade verify"

complete -c tarvok-cli -f
complete -c tarvok-cli -n $no_command -a encrypt -d 'Encrypt files into .tvk archives'
complete -c tarvok-cli -n $no_command -a decrypt -d 'Restore the files in .tvk archives'
complete -c tarvok-cli -n $no_command -a upgrade -d 'Rewrite 1.0 archives as Tarvok 2'
complete -c tarvok-cli -n $no_command -a verify -d 'Check .tvk archives against the password, writing nothing'
complete -c tarvok-cli -n $no_command -a inspect -d 'Show the header fields of an archive'
complete -c tarvok-cli -n $no_command -a passphrase -d 'Print a passphrase of random words'
complete -c tarvok-cli -n $no_command -a keyfile -d 'Write a new keyfile of random bytes'
complete -c tarvok-cli -n $no_command -l version -d 'Show the version'

complete -c tarvok-cli -s h -l help -d 'Show the help'
complete -c tarvok-cli -n "not $no_command; and not __fish_seen_subcommand_from passphrase keyfile" -s q -l quiet -d 'No log lines on standard output'
complete -c tarvok-cli -n $runs -l overwrite -d 'Replace outputs that already exist'
complete -c tarvok-cli -n $runs -l dest -x -a '(__tarvok_cli_folders)' -d 'Write every output into this folder'
complete -c tarvok-cli -n $any_run -l password-stdin -d 'Read the password from standard input'
complete -c tarvok-cli -n $any_run -l password-file -r -F -d 'Read the password from this file'
complete -c tarvok-cli -n $any_run -l files-from -r -F -d 'Also handle the paths listed in this file'
complete -c tarvok-cli -n $any_run -l null -d 'The listed paths end with NUL, not a line break'
complete -c tarvok-cli -n $any_run -s r -l recursive -d 'Walk each folder with its subfolders'
complete -c tarvok-cli -n $any_run -s v -l verbose -d 'Name each entry that -r only counts'
complete -c tarvok-cli -n $any_run -l keyfile -r -F -d 'A keyfile the key needs besides the password'
complete -c tarvok-cli -n "__fish_seen_subcommand_from encrypt decrypt" -l delete-source -d 'Delete each source once its output is written'
complete -c tarvok-cli -n "__fish_seen_subcommand_from decrypt verify" -l allow-costly-keys -d 'Derive keys costlier than Tarvok writes, not skip their files'
complete -c tarvok-cli -n "__fish_seen_subcommand_from encrypt" -l format -x -a '1\t"Tarvok 1.0" 2\t"Tarvok 2"' -d 'The format to write'
complete -c tarvok-cli -n "__fish_seen_subcommand_from encrypt" -l compress -d 'Deflate the entry (format 1 only)'
complete -c tarvok-cli -n "__fish_seen_subcommand_from passphrase" -l words -x -d 'The number of words, 1 to 25 (default 6)'

complete -c tarvok-cli -n "__fish_seen_subcommand_from keyfile; and not __fish_seen_subcommand_from new" -a new -d 'Write a new keyfile'
complete -c tarvok-cli -n "__fish_seen_subcommand_from keyfile; and __fish_seen_subcommand_from new" -F
complete -c tarvok-cli -n "__fish_seen_subcommand_from encrypt" -F
complete -c tarvok-cli -n "__fish_seen_subcommand_from decrypt upgrade verify inspect" -a '(__tarvok_cli_archives)'
