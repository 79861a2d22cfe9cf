@echo off
rem Runs every test of the kit and ends with one line "N passed, N failed". Exit code 0 when
rem every test passed, 1 when one failed, 2 when the kit refused to run (see README.txt).
setlocal
"%~dp0tests\run-kit.exe"
exit /b %ERRORLEVEL%
