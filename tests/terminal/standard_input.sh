# Standard input in the full-screen run and in batch mode: the text comes through a pipe ("-", a piped
# /dev/stdin, bash's <(...)) with a sample larger than the pipe's buffer, the keys
# come from the terminal, and the page files are byte for byte those of the same
# text in a file, named after --name (STDIN by default) in the current directory;
# the terminal is given back as it was.
source "$2/lib.bash"
source "$2/e2e.bash"

# 1000 lines of 100 three-byte characters: the 264-line sample alone takes 79 KiB,
# more than a pipe holds (64 KiB).
text=$TT_DIR/text.txt
euros=$(printf '€%.0s' $(seq 100))
for i in $(seq 1000); do printf '%s %d\n' "$euros" "$i"; done > "$text"
mkdir -p "$TT_DIR/model"
cp "$text" "$TT_DIR/model/text.txt"
(cd "$TT_DIR/model" && "$PAGETWIN" --batch --quiet text.txt) || tt_fail "batch on the file failed"

# how@command in the pane@page files
cases=(
  "a pipe into -@cat '$text' | exec \"\$PAGETWIN\" -@STDIN"
  "a pipe into /dev/stdin, with --name@cat '$text' | exec \"\$PAGETWIN\" /dev/stdin --name=report@REPORT"
  "bash's <(...)@exec bash -c 'exec \"\$PAGETWIN\" <(cat \"$text\")'@STDIN"
)
for case in "${cases[@]}"; do
  IFS='@' read -r how command pages <<<"$case"
  rm -rf "$TT_DIR/work"
  tt_start 80 25 "$command"
  tt_go
  e2e_run_through Enter Enter "Press: any key to proceed." "Press any key to continue..."
  tt_expect_restored
  for ext in 1ST 2ND; do
    cmp "$TT_DIR/work/$pages.$ext" "$TT_DIR/model/TEXT.$ext" >&2 || tt_fail "$how: $pages.$ext differs from the file's"
  done
  made=$(cd "$TT_DIR/work" && ls | tr '\n' ' ')
  [ "$made" = "$pages.1ST $pages.2ND " ] || tt_fail "$how: the working directory holds $made"
  tt_tmux kill-session -t "$TT_TARGET"
  echo "ok: $how: keys from the terminal, $pages.1ST and $pages.2ND as for the file, the terminal given back"
done

# Batch mode through the shell's own pipes: the same page files, no terminal needed.
for how in "-" "/dev/stdin" "<(...)"; do
  rm -rf "$TT_DIR/work" && mkdir -p "$TT_DIR/work"
  case $how in
    "<(...)") (cd "$TT_DIR/work" && bash -c '"$0" --batch --quiet <(cat "$1")' "$PAGETWIN" "$text" < /dev/null) ;;
    *) (cd "$TT_DIR/work" && cat "$text" | "$PAGETWIN" --batch --quiet "$how") ;;
  esac || tt_fail "batch on $how exited $?"
  for ext in 1ST 2ND; do
    cmp "$TT_DIR/work/STDIN.$ext" "$TT_DIR/model/TEXT.$ext" >&2 || tt_fail "batch on $how: STDIN.$ext differs from the file's"
  done
  echo "ok: --batch $how: STDIN.1ST and STDIN.2ND as for the file"
done
