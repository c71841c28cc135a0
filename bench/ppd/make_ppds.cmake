# Writes OUT/<MODEL>-full.ppd for every model of MODELS: what `thermalui ppd` makes of the sample
# printer, set up in a spooler store of its own (OUT/spooler.db, made anew each time).
# cmake -DHOST=thermalui -DSAMPLES=samples/printers -DOUT=dir "-DMODELS=A;B" -P make_ppds.cmake
file(MAKE_DIRECTORY ${OUT})
file(REMOVE ${OUT}/spooler.db ${OUT}/spooler.db-shm ${OUT}/spooler.db-wal)
foreach(model ${MODELS})
  foreach(step "printer;add;${model};--data;${SAMPLES}/${model}.DAT" "ppd;${model};--out;${OUT}/${model}-full.ppd")
    execute_process(COMMAND ${HOST} --store ${OUT}/spooler.db ${step} RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "thermalui ${step}: ${error}")
    endif()
  endforeach()
endforeach()
file(REMOVE ${OUT}/spooler.db ${OUT}/spooler.db-shm ${OUT}/spooler.db-wal)
