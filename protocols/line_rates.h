/* The line rates of each servo family, in one place for every program around
   the libraries: the rate a servo of the family comes set to, the few rates
   most buses run at, and every rate such a servo can be set to. The Python
   package keeps a copy (python/_servo_bus/rates.py), held to this file by its
   tests; the workbench reads that copy.

   Plain C, as lists of numbers, so that C hosts, C++ tables and the copy's
   test read the same text. Each list is in rising order, and the common rates
   and the default are among all the rates. */
#ifndef SERVO_TOOLS_LINE_RATES_H
#define SERVO_TOOLS_LINE_RATES_H

#define LINE_RATES_RS_DEFAULT 115200
#define LINE_RATES_RS_COMMON 9600, 19200, 38400, 57600, 115200, 230400, 460800, 1000000
#define LINE_RATES_RS_ALL \
  9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200, 153600, 230400, 460800, 1000000

#define LINE_RATES_B3M_DEFAULT 1500000
#define LINE_RATES_B3M_COMMON 115200, 1000000, 1250000, 1500000, 2000000, 3000000
#define LINE_RATES_B3M_ALL 115200, 625000, 1000000, 1250000, 1500000, 2000000, 3000000

/* A rate as a string literal, for usage texts: LINE_RATES_TEXT(LINE_RATES_RS_DEFAULT)
   is "115200". */
#define LINE_RATES_TEXT(rate) LINE_RATES_DIGITS(rate)
#define LINE_RATES_DIGITS(rate) #rate

#endif
