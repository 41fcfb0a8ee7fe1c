# bash completion for tarvok-cli                           -*- shell-script -*-

# Subcommands first; after one, its options (as tarvok-cli --help lists them, less those the
# subcommand refuses) and its files: anything for encrypt, .tvk archives for the others.
_tarvok_cli() {
    local cur prev words cword split
    _init_completion -s || return

    local command="" options_ended="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --) [[ $command ]] && options_ended=1 ;;
            encrypt | decrypt | upgrade | verify | inspect | passphrase | keyfile) [[ $command ]] || command=${words[i]} ;;
        esac
    done

    if [[ ! $options_ended ]]; then
        case $prev in
            --dest)
                _filedir -d
                return
                ;;
            --password-file | --files-from | --keyfile)
                _filedir
                return
                ;;
            --format)
                COMPREPLY=($(compgen -W '1 2' -- "$cur"))
                return
                ;;
            --words)
                return
                ;;
        esac
    fi
    $split && return

    local options
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'encrypt decrypt upgrade verify inspect passphrase keyfile' -- "$cur"))
            fi
            return
            ;;
        encrypt) options='--overwrite --delete-source --dest --password-stdin --password-file
                          --files-from --null -r --recursive -v --verbose --format --compress
                          --keyfile -q --quiet -h --help' ;;
        decrypt) options='--overwrite --delete-source --dest --password-stdin --password-file
                          --files-from --null -r --recursive -v --verbose --allow-costly-keys
                          --keyfile -q --quiet -h --help' ;;
        upgrade) options='--overwrite --dest --password-stdin --password-file --files-from --null
                          -r --recursive -v --verbose --keyfile -q --quiet -h --help' ;;
        verify) options='--password-stdin --password-file --files-from --null -r --recursive
                         -v --verbose --allow-costly-keys --keyfile -q --quiet -h --help' ;;
        inspect) options='-q --quiet -h --help' ;;
        passphrase) options='--words -h --help' ;;
        keyfile) options='-h --help' ;;
    esac
    if [[ ! $options_ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == passphrase ]]; then
        return
    elif [[ $command == keyfile ]]; then
        # "keyfile new FILE": the word, then the new file's name.
        if [[ ${words[cword - 1]} == keyfile ]]; then
            COMPREPLY=($(compgen -W 'new' -- "$cur"))
        else
            _filedir
        fi
    elif [[ $command == encrypt ]]; then
        _filedir
    else
        _filedir tvk
    fi
} && complete -F _tarvok_cli tarvok-cli
