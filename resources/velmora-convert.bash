# bash completion for velmora-convert
_velmora_convert() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local pictures='@(bmp|xpm|png|pbm|pgm|ppm|ico|cur|icns|jpg|jpeg|jpe|jfif|BMP|XPM|PNG|PBM|PGM|PPM|ICO|CUR|ICNS|JPG|JPEG|JPE|JFIF)'

    case $prev in
        --byte-order) COMPREPLY=($(compgen -W 'little big' -- "$cur")); return ;;
        --colour-order|--color-order) COMPREPLY=($(compgen -W 'rgb bgr' -- "$cur")); return ;;
        --dither) COMPREPLY=($(compgen -W 'none floyd-steinberg ordered' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W 'raw c' -- "$cur")); return ;;
        -j|--jobs) COMPREPLY=($(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur")); return ;;
        -d|--directory) compopt -o filenames; COMPREPLY=($(compgen -d -- "$cur")); return ;;
        -o|--output|--preview|--inspect) compopt -o filenames; COMPREPLY=($(compgen -f -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '-o --output -d --directory -j --jobs --preview --inspect --byte-order
            --colour-order --dither --format -h --help --version' -- "$cur"))
        return
    fi
    compopt -o filenames
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X "!*.$pictures" -- "$cur"))
}
complete -F _velmora_convert velmora-convert
