* Set-up of the workloads (not timed): an empty orders table in the
* current directory, with tags on ID and CODE when TARVOKIT_BENCH_TAGS is 1,
* on ID and UPPER(name) when it is 2.
CREATE TABLE orders (id I, code C(10), name C(30), city C(20), amount N(12,2), qty I, price Y, day D, stamp T, flag L, cust I)
DO CASE
CASE GETENV("TARVOKIT_BENCH_TAGS") = "1"
  INDEX ON id TAG id
  INDEX ON code TAG code
CASE GETENV("TARVOKIT_BENCH_TAGS") = "2"
  INDEX ON id TAG id
  INDEX ON UPPER(name) TAG nm
ENDCASE
USE
