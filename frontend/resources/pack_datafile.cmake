# Packs the drawn resources into one datafile and writes the header of its
# object indices. The objects sort by name, which gives the order the
# program takes them in; the datafile tool's GrabberInfo object comes last.
#   cmake -DDAT=<dat tool> -DPICTURES=<folder> -DDATAFILE=<out> -DHEADER=<out> -P pack_datafile.cmake
set(work ${PICTURES}/orvix.dat)
file(REMOVE ${work} ${PICTURES}/orvix_dat.h)

function(run_dat)
  execute_process(COMMAND ${DAT} ${ARGN} WORKING_DIRECTORY ${PICTURES}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dat ${ARGN} failed:\n${out}")
  endif()
endfunction()

# Relative source names (-f), so that no build path is stored in the program.
run_dat(-a -f -bpp 8 -t BMP orvix.dat cur_hand.bmp cur_normal.bmp)
run_dat(-a -f -t FONT orvix.dat fnt_normal.txt fnt_tiny.txt)
run_dat(-a -f -bpp 8 -t RLE orvix.dat icn_error.bmp icn_logo.bmp icn_prompt.bmp icn_warning.bmp)
run_dat(-a -f -t PAL orvix.dat pal_default.bmp)
foreach(name CUR_HAND CUR_NORMAL ICN_ERROR ICN_LOGO ICN_PROMPT ICN_WARNING PAL_DEFAULT)
  run_dat(orvix.dat ${name}_BMP NAME=${name})
endforeach()
foreach(name FNT_NORMAL FNT_TINY)
  run_dat(orvix.dat ${name}_TXT NAME=${name})
endforeach()
run_dat(-h orvix_dat.h orvix.dat)

get_filename_component(header_dir ${HEADER} DIRECTORY)
file(MAKE_DIRECTORY ${header_dir})
file(COPY_FILE ${PICTURES}/orvix_dat.h ${HEADER})
file(COPY_FILE ${work} ${DATAFILE})
