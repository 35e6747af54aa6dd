# cmake -DSCDOC=<scdoc> -DSOURCE=<page>.scd -DPAGE=<page>.1 -P render_page.cmake
# scdoc reads the source on standard input and writes roff on standard output;
# a failed run leaves no half-written page behind for the install to take.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE}.tmp
                RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${PAGE}.tmp)
  message(FATAL_ERROR "scdoc could not render ${SOURCE}")
endif()
file(RENAME ${PAGE}.tmp ${PAGE})
