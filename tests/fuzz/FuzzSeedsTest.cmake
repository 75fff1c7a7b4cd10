# fuzz_seeds into a folder that is not there yet: it makes receive/ and battle/ and writes seeds
# the committed corpus holds under the same names; into a folder that cannot be made it fails
# with a line saying so, writing nothing.
#   cmake -DSEEDS=fuzz_seeds -DCORPUS=tests/fuzz/corpus -DOUT=scratch -P FuzzSeedsTest.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

execute_process(COMMAND "${SEEDS}" "${OUT}/fresh/corpus" RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "fuzz_seeds into a new folder: status ${status}: ${said}")
endif()
foreach(target receive battle)
  file(GLOB written RELATIVE "${OUT}/fresh/corpus/${target}" "${OUT}/fresh/corpus/${target}/*")
  list(LENGTH written count)
  if(count EQUAL 0)
    message(FATAL_ERROR "fuzz_seeds wrote no ${target} seed")
  endif()
  foreach(name ${written})
    file(SIZE "${OUT}/fresh/corpus/${target}/${name}" size)
    if(size EQUAL 0 OR NOT EXISTS "${CORPUS}/${target}/${name}")
      message(FATAL_ERROR "${target}/${name}: ${size} bytes, or no seed of that name in ${CORPUS}/${target}")
    endif()
  endforeach()
  message(STATUS "${target}: ${count} seeds")
endforeach()

file(WRITE "${OUT}/a-file" "")
execute_process(COMMAND "${SEEDS}" "${OUT}/a-file/corpus" RESULT_VARIABLE status ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "fuzz_seeds: cannot make the folder .*/a-file/corpus/receive")
  message(FATAL_ERROR "fuzz_seeds under a file: status ${status}, said: ${said}")
endif()
