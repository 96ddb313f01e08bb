@ECHO OFF
REM A DOS stand-in for GT Power's G_UNPAK.BAT, for the tests that run it
REM in DOSBox: leaves a mark in \G_UNPAK.LOG on the mail drive.
ECHO G_UNPAK>>\G_UNPAK.LOG
