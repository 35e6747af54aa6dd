# cmake -DFROM=<file> -DTO=<file> -P CopyIfPresent.cmake: copies a file that a
# build may or may not have made (a program whose dependencies were missing).
if(EXISTS "${FROM}")
  file(COPY_FILE "${FROM}" "${TO}" ONLY_IF_DIFFERENT)
endif()
