#!/usr/bin/env python3
"""The peers of bench/sql: the work of fetch.prg and insert.prg through
psycopg2 or through pyodbc with the same ODBC driver.

usage: peers.py psycopg2|pyodbc fetch|insert ROWS ODBC_CONNECTION SOCKET_DIR

Prints what the programs print: row count, last key or key sum, seconds.
"""
import datetime
import sys
import time

FETCH = ("select i, 'name ' || i as name, i * 1.5::float8 as amount, "
         "date '2020-01-01' + mod(i, 1000) as day from generate_series(1, {p}) i")


def connect(client, odbc, socket_dir):
    if client == 'psycopg2':
        import psycopg2
        connection = psycopg2.connect(host=socket_dir, port=5432, user='tarvo', dbname='postgres')
        return connection, '%s'
    import pyodbc
    return pyodbc.connect(odbc), '?'


def main():
    client, work, rows, odbc, socket_dir = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    connection, marker = connect(client, odbc, socket_dir)
    connection.autocommit = True
    cursor = connection.cursor()
    if work == 'fetch':
        started = time.perf_counter()
        cursor.execute(FETCH.format(p=marker), (rows,))
        result = cursor.fetchall()
        took = time.perf_counter() - started
        print(len(result), result[-1][0], took)
        return
    table = 'bench_insert_' + client
    cursor.execute('drop table if exists ' + table)
    cursor.execute('create table %s (i integer, name varchar(40), amount float8, day date)' % table)
    insert = 'insert into %s values (%s)' % (table, ', '.join([marker] * 4))
    first = datetime.date(2020, 1, 1)
    started = time.perf_counter()
    for j in range(1, rows + 1):
        cursor.execute(insert, (j, 'name %d' % j, j * 1.5, first + datetime.timedelta(days=j % 1000)))
    took = time.perf_counter() - started
    cursor.execute('select count(*), sum(i) from ' + table)
    n, total = cursor.fetchone()
    print(n, total, took)


if __name__ == '__main__':
    main()
