* Set-up of the workloads (not timed): two tags whose keys are expressions
* on orders, neither reading qty.
USE orders EXCLUSIVE
INDEX ON UPPER(name) TAG nm
INDEX ON DTOS(day) + STR(id, 8) TAG dk
USE
