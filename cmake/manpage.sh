#!/bin/sh
# Writes the manual page of lumencerto-cli from the program's own help, so the
# page always lists the commands, options and exit statuses the program has.
#   manpage.sh CLI VERSION OUTPUT
set -eu
cli=$1
version=$2
out=$3

# Text as roff: backslashes and hyphens escaped (options stay copyable), a
# line starting with a control character made plain.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\\&&/"; }

help=$("$cli" --help)
section() {  # the lines after the line starting with $1, up to a blank line
  printf '%s\n' "$help" | awk -v head="$1" 'index($0, head) == 1 { on = 1; next } on && /^$/ { exit } on'
}
commands=$(section "commands:")

{
  printf '.TH LUMENCERTO\\-CLI 1 "" "LumenCerto %s" "User Commands"\n' "$version"
  echo '.nh'
  echo '.SH NAME'
  echo 'lumencerto\-cli \- collect, erase and convert time clock records without a window'
  echo '.SH SYNOPSIS'
  echo '.B lumencerto\-cli'
  echo '.I COMMAND'
  echo '.RI [ ARGS ...]'
  echo '.br'
  echo '.B lumencerto\-cli help'
  echo '.I COMMAND'
  echo '.br'
  echo '.B lumencerto\-cli \-\-help'
  echo '.SH DESCRIPTION'
  # The paragraph between the usage lines and the command list.
  printf '%s\n' "$help" | awk '/^commands:/ { exit } seen && NF { print } /^$/ { seen = 1 }' | roff
  echo '.PP'
  echo 'Messages go to standard error, results to standard output, one item a line;'
  echo 'questions are answered by flags.'
  echo 'Each command below is followed by its own help,'
  echo 'as'
  echo '.B lumencerto\-cli help'
  echo '.I COMMAND'
  echo 'prints it.'
  echo '.SH COMMANDS'
  printf '%s\n' "$commands" | while read -r name summary; do
    printf '.SS %s\n' "$(printf '%s' "$name" | roff)"
    printf '%s\n' "$summary" | roff
    echo '.PP'
    echo '.nf'
    "$cli" help "$name" | roff
    echo '.fi'
  done
  echo '.SH "EXIT STATUS"'
  section "exit status" | awk '
    /^  [0-9]/ { print ".TP"; print ".B " $1; sub(/^ *[0-9]+ +/, ""); print; next }
    { sub(/^ +/, ""); print }' | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^'/\\\\\\&'/"
  cat <<'EOF'
.SH FILES
.TP
.I ~/.config/Tarko/LumenCerto.conf
The user's settings (output file, layout, language, decryption, parallel port).
.TP
.I /etc/xdg/Tarko/LumenCerto.conf
Machine\-wide settings, only read; their values win over the user's.
.TP
.I Documents/LumenCerto/
The working folder in the user's documents folder: output file, layouts, raw
copies
.RI ( YYYYMMDDhhmmss.qvt ),
and in
.I Banco/
one file per serial clock.
.TP
.I ../share/lumencerto/
Beside the program's folder: the language files
.RI ( ptBrasil.rez ", " espan.rez ", " eng.rez )
and the default layout
.RI ( "LayOut LumenCerto.lsf" ),
copied into the working folder on first use.
.SH "SEE ALSO"
.BR lumencerto (1)
is the desktop program; both share settings, language and working folder.
EOF
} >"$out.tmp"
mv "$out.tmp" "$out"
