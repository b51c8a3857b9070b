# The commit the source is at, and its time: from git in a checkout, and in a source archive
# (git archive, as a release carries) from the two values below, which git fills in there
# (.gitattributes, export-subst). An archive builds without git.
# shellcheck shell=bash disable=SC2016

archived_commit='$Format:%H$'
archived_time='$Format:%ct$'

archived() { [[ $archived_commit != '$Format'* ]]; }

# The commit's id, and "-modified" after it when a checkout has changes not committed.
source_commit() {
  if archived; then
    echo "$archived_commit"
  elif git diff --quiet HEAD; then
    git rev-parse HEAD
  else
    echo "$(git rev-parse HEAD)-modified"
  fi
}

# The commit's time, in seconds since 1970: what SOURCE_DATE_EPOCH is when nothing sets it.
source_time() {
  if archived; then
    echo "$archived_time"
  else
    git log -1 --format=%ct
  fi
}
