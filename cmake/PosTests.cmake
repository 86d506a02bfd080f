# One way to register a test: tests/<area>/tst_<unit>.cpp becomes the executable
# tst_<unit>, linked with the given library and the test support, run offscreen.
function(pos_add_test source library)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library} pos_test_support Qt6::Test)
  pos_warnings(${name})
  pos_use_test_pch(${name} ${library})
  # A long program runs as several parts side by side, its test functions
  # dealt round them, so that each part stays well inside the time limit on a
  # busy machine under the sanitizers.
  set(parts 1)
  foreach(entry ${POS_TEST_PARTS})
    if(entry MATCHES "^${name}=([0-9]+)$")
      set(parts ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(parts GREATER 1)
    set(tests)
    foreach(part RANGE 1 ${parts})
      add_test(NAME ${name}_part${part}
               COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-test-part $<TARGET_FILE:${name}> ${part} ${parts})
      list(APPEND tests ${name}_part${part})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=*.debug=true;LC_ALL=C.UTF-8"
    TIMEOUT 300)
endfunction()

# How many parts the longest test programs run in (their sanitizer runs on a
# busy machine took from 100 to 300 seconds whole); never more than a program
# has rows (`<program> -datatags`): a part left with none fails. A program
# split into more parts than it has test functions has its rows dealt round
# them instead (scripts/run-test-part).
set(POS_TEST_PARTS
  tst_InvoicesBottomSheet=4
  tst_ProcurementDashboard=3
  tst_SaleCompletion=6
  tst_PreferenceStore=3
  tst_SampleShopDay=5
  tst_ItemFetchService=3
  tst_PendingTransactionsDialog=3
  tst_StockRequestForms=2
  tst_InventoryDialog=2
  tst_LostAnswerForms=12
  tst_WritesOutliveScreens=7
  tst_OneProgramPerProfile=2
  tst_ItemCatalogueCache=2
  tst_ExpenseBottomSheet=2
  tst_InvoiceDetailPopup=2
  tst_NewPurchaseScreen=2
  tst_FormsHoldStill=10
  tst_FailedReads=5)
