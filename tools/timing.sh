# Sourced by the build and test scripts: wall-time helpers.
#   cv_duration SECONDS   prints "1h02m03s", "3m12s" or "45s"
#   cv_timed LABEL CMD... runs CMD, then prints "== LABEL: 3m12s"; keeps
#                         CMD's exit code
cv_duration() {
  local s=$1
  if [ "$s" -ge 3600 ]; then
    printf '%dh%02dm%02ds' $((s / 3600)) $((s % 3600 / 60)) $((s % 60))
  elif [ "$s" -ge 60 ]; then
    printf '%dm%02ds' $((s / 60)) $((s % 60))
  else
    printf '%ds' "$s"
  fi
}

cv_timed() {
  local label=$1
  shift
  local start=$SECONDS
  "$@"
  local rc=$?
  echo "== $label: $(cv_duration $((SECONDS - start)))"
  return "$rc"
}
