# The log tool is run as a real process by the log tests.
if(TARGET test_log AND TARGET brevola-log)
  add_dependencies(test_log brevola-log)
endif()
