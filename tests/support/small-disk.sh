#!/bin/sh
# Mounts a small file system of its own at FOLDER for the tests of a full disk, or unmounts it.
# FOLDER.mounted beside it tells the tests that it is there. Mounting needs root; without it
# those tests are skipped.
#
#   small-disk.sh mount|unmount FOLDER
folder=$2
case $1 in
mount)
  mkdir -p "$folder"
  rm -f "$folder.mounted"
  mountpoint -q "$folder" && umount -R "$folder"
  # Few inodes too, so that a case can also run out of files.
  if mount -t tmpfs -o size=256k,nr_inodes=256,mode=0777 quorix-small-disk "$folder" 2>/dev/null; then
    touch "$folder.mounted"
  else
    echo "No small file system at $folder: mounting one needs root"
  fi
  ;;
unmount)
  # Recursively: a case that ended early may still hold a report bound onto itself.
  mountpoint -q "$folder" && umount -R "$folder"
  rmdir "$folder" 2>/dev/null
  rm -f "$folder.mounted"
  ;;
esac
exit 0
