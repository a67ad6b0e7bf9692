? "Hello, world"
