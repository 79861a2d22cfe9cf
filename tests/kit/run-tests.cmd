@echo off
rem Runs every test of the kit and ends with one line "N passed, N failed". Exit code 0 when
rem every test passed, 1 when one failed (or the runner was ended before it finished), 2 when
rem the kit refused to run (see README.txt).
setlocal EnableExtensions
rem Started by a double-click, cmd runs this script with /c and closes its window at the end:
rem the runner then waits for Enter after the summary (only when a user is at the console).
set "PauseAtEnd="
if not defined CMDCMDLINE goto run
setlocal EnableDelayedExpansion
set "Line=!CMDCMDLINE:"=!"
if /i not "!Line: /c =!"=="!Line!" (endlocal & set "PauseAtEnd=--pause-at-end") else endlocal
:run
rem The runner writes its exit code here when it gets to the end: a runner ended from outside
rem writes nothing, whatever exit code is reported for it.
set "Result=%TEMP%\setup-tests-result-%RANDOM%%RANDOM%.txt"
if exist "%Result%" del "%Result%"
"%~dp0tests\run-kit.exe" %PauseAtEnd% --result "%Result%"
set "Code=%ERRORLEVEL%"
if exist "%Result%" goto finished
echo run-tests: the runner was ended before it finished: counted as failed. The folders it used
echo run-tests: may still be there; the next run says so.
exit /b 1
:finished
set /p Written=<"%Result%"
del "%Result%"
if not "%Written%"=="%Code%" set "Code=1"
exit /b %Code%
